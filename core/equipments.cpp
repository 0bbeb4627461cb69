// equipments.cpp: storage of the equipment records.
#include "core/equipments.h"

Equipment equipments[EQUIP_MAX];
int noofequipments;
