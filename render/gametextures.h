// gametextures.h: the texture sets of play. Room textures are held only for visible rooms and
// refreshed whenever the set of visible rooms changes; the effect textures (blood, shadow) and the
// creature, scenery and blast type textures are loaded when play begins and deleted when it ends.
#pragma once

struct TextureRecord;

const int GT_ROOMS = 100; // room records
const int GT_GROUPS = 30; // texture groups per room mesh

extern TextureRecord* roomtextures[GT_ROOMS][GT_GROUPS];  // each group's first texture
extern TextureRecord* roomtextures2[GT_ROOMS][GT_GROUPS]; // each group's second texture
extern TextureRecord* bloodtexture;
extern TextureRecord* shadowtexture;

void TEX_loadgametextures();        // the whole set of play
void TEX_deletegametextures();      // deletes the whole set
void TEX_loadcreaturetextures();    // every creature type's textures and surface flags
void TEX_deletecreaturetextures();  // deletes every creature type's textures
void TEX_refreshroomtextures();     // after a change of the visible rooms
void TEX_loadvisibleroomtextures(); // the textures of every visible room

// Surface flags of a creature texture name: 4 (full bright) when the part after the last
// backslash is exactly "sta_1.bmp", "bsta_1.bmp" or "obsta_1.bmp", else 0.
int TEX_creaturetextureflags(const char* name);
// True when the set of rooms in sight (visibility above 0) differs from the one the room
// textures were last loaded for; the game frame then refreshes them.
bool TEX_visibleroomschanged();
