// equipments.h: the equipment records of the world's object-type file: the items the panel shows
// as hint icons, each naming its icon, its follow-up record and its hint text.
#pragma once
#include <cstdint>

constexpr int EQUIP_MAX = 120; // records; used from 1

struct Equipment
{
    char name[68];  // names the icon "data\Panel\Items\<name>.bmp"
    int32_t next;   // the record that follows this one as a hint, or none
    char text[100]; // the hint's text
};

extern Equipment equipments[EQUIP_MAX];
extern int noofequipments; // records read, numbered 1 to noofequipments
