// bodyparts.cpp: storage of the body-part table.
#include "core/bodyparts.h"

BodyPart bodyparts[BODYPART_MAXTYPES][BODYPART_MAXPARTS];
