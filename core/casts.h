// casts.h: the cast tables of "data\cObjects\caststatics.txt": the s casts (spells and blasts of
// the player character) and the c casts (creature casts). The panel's rings hold casts by their
// number in these tables.
#pragma once
#include <cstdint>

constexpr int CAST_MAXCASTS = 50; // records of each table
constexpr int CAST_SCASTS = 0;    // table index of the s casts
constexpr int CAST_CCASTS = 1;    // table index of the c casts

struct CastStatics
{
    char name[50];        // equals its blast type's (s casts) or creature type's (c casts) name
    char description[50]; // text shown on the panel
    int32_t graphic;      // number of its panel icon pair
    int32_t type;         // s casts: 1 blast, 0 spell; c casts 0; -1 an empty record
    int32_t castclass;    // s casts: casting animation kind 12 (0) or 13 (1)
    int32_t chance;       // casting chance in percent
};

extern CastStatics caststatics[2][CAST_MAXCASTS];

// The panel icon pair of each graphic number: the mask image ("mball") and the colour image
// ("ball"); filled by the cast icon loader, null where none is loaded.
struct TextureRecord;
constexpr int CAST_MAXICONS = 64;
extern TextureRecord* casticons[CAST_MAXICONS][2];
