// bodyparts.cpp: storage of the body-part table.
#include "game/bodyparts.h"

BodyPart bodyparts[BODYPART_MAXTYPES][BODYPART_MAXPARTS];
