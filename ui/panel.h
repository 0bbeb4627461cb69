// panel.h: the in-game panel drawn over play: lens flares, the energy and health bars with their
// sparkles, the spell and creature rings, the hint icons, three timed messages and the fade.
#pragma once
#include <cstdint>

#include "core/equipments.h"
#include "ui/menuresources.h"

struct Device3D;
struct TextureRecord;

constexpr int RING_MAX = 25;
constexpr int WOBBLE_ENTRIES = 85;
constexpr int PANEL_MESSAGELEN = 500; // 499 characters and the terminator
constexpr int PANEL_HINTS = 10;
constexpr int PANEL_SPARKLES = 250;
constexpr int PANEL_SPARKLEFRAMES = 32;
constexpr int PANEL_FILTERS = 5; // yellow, red, grey, green, blue
constexpr int PANEL_BIGSEGMENTS = 5;
constexpr int PANEL_SMALLSEGMENTS = 6;
constexpr int PANEL_REDFILTER = 1;

// Images of a bar segment.
enum
{
    BAR_EMPTYMASK, // the small panel's one mask
    BAR_EMPTY,
    BAR_FULLMASK,
    BAR_FULL,
    BAR_HEALTH,
    BAR_IMAGES
};

struct PanelTextures
{
    TextureRecord* flares[LENSFLARE_MAXTEXTURES];
    TextureRecord* sparkles[PANEL_SPARKLEFRAMES];
    TextureRecord* filters[PANEL_FILTERS];
    TextureRecord* bigbar[PANEL_BIGSEGMENTS][BAR_IMAGES];
    TextureRecord* smallbar[PANEL_SMALLSEGMENTS][BAR_IMAGES];
    TextureRecord* spikemask;
    TextureRecord* spike;
    TextureRecord* items[EQUIP_MAX];
    TextureRecord* black;
    TextureRecord* white;
    TextureRecord* red;
};
extern PanelTextures paneltextures;

// One entry of a ring: a cast the player holds.
struct CastSlot
{
    int32_t castid; // into the s casts (spell ring) or the c casts (creature ring)
    int32_t count;  // casts held
    int32_t icon;   // the cast's graphic number
    int32_t fade;   // 0 when added or refilled, +4 a frame up to 64
};

// Where an entry's icon is drawn this frame; the records are kept farthest first.
struct RingIcon
{
    int32_t entry;
    int32_t x, y, size;
    int32_t base;  // the entry's angle on the wheel
    int32_t depth; // sort key, largest (farthest) first
};

struct CastRing
{
    CastSlot entries[RING_MAX];
    int count;
    int selected;
    int rotation; // brings the selected entry to the front
    int ringturn; // wobble step: counts back to 0 a frame at a time
    RingIcon icons[RING_MAX];
};

extern int wobble[WOBBLE_ENTRIES];
extern int ringchanged; // the overlay recomputes the icon records

struct PanelMessage
{
    char text[PANEL_MESSAGELEN];
    float timer; // time units left; 0 stays
    int x, y;
    int size;
};
extern PanelMessage statusmessage, centremessage, bottommessage;

struct HintSlot
{
    int id; // an equipment record, -1 empty
    float time;
};
extern HintSlot hints[PANEL_HINTS];

struct Sparkle
{
    int x, y;
    int frame; // 32 or more: free
};
extern Sparkle sparkles[PANEL_SPARKLES];

extern float shownenergy, shownhealth, energytarget;
extern int fadelevel, fadestep, fadecolour; // colour 0 black, 1 white, 2 red

// The start values of the run: quad depth, wobble table, every sparkle free.
void PANEL_setdefaults();
// A new game: bar targets 80 and 100 from 0, empty rings laid out, messages cleared.
void PANEL_startgame();
void PANEL_startfade(int level, int step, int colour);
void PANEL_clearhints();

void PANEL_drawoverlay(Device3D* device, int cx, int cy);
void PANEL_layoutrings();
void PANEL_updaterings();
void PANEL_setstatusmessage(const char* text, float timer);
void PANEL_setcentremessage(const char* text, float timer, int size);
void PANEL_setbottommessage(const char* text, float timer);
void PANEL_addhinttime(int id, float time);
void PANEL_addspell(int id, int count);
void PANEL_addcreaturecast(int id, int count);
void PANEL_addsparkle(int x, int y, int frame);

// The possessed creature's life in percent (0 without a live one), into `healthtarget`.
void PANEL_updatehealthtarget();
// The shown health halfway to its target (the resource screen's part of the overlay).
void PANEL_updateshownhealth();
// The sparkles of one bar at fill f: big or small panel, energy or health bar. Reads only inside
// the masks, whatever the fill.
void PANEL_barsparkles(bool small, bool health, int f);
