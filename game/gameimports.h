// gameimports.h: the calls game/ makes up the stack, to the front end (ui/) and multiplayer (net/)
// above it, as one table. APP_connectlayers fills it once at program start; a null entry is
// skipped (a null value entry reads as 0, and a null held item as an empty slot).
#pragma once

#include <cstdint>

struct Device3D;

struct GameImports
{
    // --- The front end (ui/) ---

    // From the game frame, right after the clock tick: the input handler's pass.
    int (*processinput)();
    // From the game defaults at start-up: the configuration defaults and the named configuration.
    void (*configstartup)();
    // From the game defaults at start-up in conversion mode: runs a configuration script by path.
    void (*readconfigfile)(const char* path);
    // From the game frame in play, after both world passes: draws the panel over the scene.
    void (*drawoverlay)(Device3D* device, int cx, int cy);
    // From the menu screen draw, while a menu screen is up: draws the current menu screen.
    void (*drawmenuscreen)(Device3D* device, int cx, int cy);
    // From the menu screen draw, while the creature preview is up: its backdrop, before the creature.
    void (*drawpreviewbackdrop)(Device3D* device, int cx, int cy);
    // From the menu screen draw, while the creature preview is up: its frame, after the creature.
    void (*drawpreviewframe)(Device3D* device);
    // From the cast rings (a spent ring) and the room objects: shows a bottom message for `timer`.
    void (*setbottommessage)(const char* text, float timer);
    // From the cast rings, after a change of selection: lays the rings out again.
    void (*layoutrings)();
    // From the room objects' routines: shows a centre message of a size for `timer`.
    void (*setcentremessage)(const char* text, float timer, int size);
    // From the room objects' editor, at each change of its status: shows the status line.
    void (*setstatusmessage)(const char* text, float timer);
    // From a room object's pick-up: adds `count` of spell `id` to the spell ring.
    void (*addspell)(int id, int count);
    // From a room object's pick-up: adds `count` of creature cast `id` to the creature ring.
    void (*addcreaturecast)(int id, int count);
    // From a room object's pick-up: adds time to hint item `id`.
    void (*addhinttime)(int id, float time);
    // Read and raised by a room object's pick-up: the energy target, 0 to 100.
    float* energy;
    // From an information object, before it shows its message: the centre message's time left.
    float (*centretimer)();
    // From a blast watcher's key check: the item number of hint slot 0 to 9, -1 empty.
    int (*helditem)(int slot);
    // From the room objects' save: shows "OBJECTS SAVED".
    void (*showsaved)();

    // --- Multiplayer (net/) ---

    // From the game frame in a network game, after the input: the rest of that frame.
    void (*networkedframe)(Device3D* device, int cx, int cy);
    // From every creature gesture in a network game, before it applies (a joined machine sends it
    // to the host).
    void (*networkgesture)(const char* name, int value, int c);
    // From a blast's creation in a network game: true when this machine makes blasts (a joined
    // machine shows the host's).
    bool (*makesblasts)();
    // From a blast's creation in a network game, once it has its slot: tells the peers.
    int32_t (*blastcreated)(int slot);
    // From a blast's removal in a network game: tells the peers.
    int32_t (*blastremoved)(int slot);
};
extern GameImports gameimports;
