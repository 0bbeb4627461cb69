// menuresources.h: the resources of the two modes (play and the menu screens), the drawing of the
// current menu screen from its widgets, and the world's lens-flare tables that the panel draws.
#pragma once

struct Device3D;

constexpr int LENSFLARE_MAXTEXTURES = 20;
constexpr int LENSFLARE_NAMELEN = 20; // 19 characters and the terminator
constexpr int LENSFLARE_MAXSETS = 10;
constexpr int LENSFLARE_MAXELEMENTS = 14;

struct FlareElement
{
    int texture;    // 0-based index into the flare textures
    float position; // along the line from the glow (0) through the screen centre (1)
    int red, green, blue;
    int size; // in layout pixels
};

struct FlareSet
{
    int noofelements;
    FlareElement elements[LENSFLARE_MAXELEMENTS];
};

extern char lensflaretextures[LENSFLARE_MAXTEXTURES][LENSFLARE_NAMELEN];
extern int nooflensflaretextures;
extern FlareSet lensflaresets[LENSFLARE_MAXSETS];
extern int nooflensflaresets;

// Reads "data\World\<world>\LFlares.txt" into the tables (emptied first).
void PANEL_readlensflares();
// Draws the current menu screen: the 20 tiles, then every active widget; fly-ins halve.
void PANEL_drawmenuscreen(Device3D* device, int cx, int cy);
// Loads or deletes the textures of the mode `currentscreen` names (0 play, above 0 a menu).
void MENU_loadmodetextures();
void MENU_deletemodetextures();
// The three menu sounds; when the game leaves play for a menu.
void MENU_loadmenusounds();
// Loading stage: the room-object types' sounds and the panel's sounds.
void OSWIN_LoadSound();
