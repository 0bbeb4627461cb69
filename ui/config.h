// config.h: key bindings and interface options. `ActionKeys` holds the scan code bound to each
// action; the configuration files under Config\ bind keys and set options, and the name file
// "Config\ConfigName.cfg" says which configuration start-up reads.
#pragma once
#include <cstdint>

// Action numbers, as the configuration files name them.
enum
{
    ACT_NEXTSPELL = 0,
    ACT_PREVSPELL,
    ACT_FILLSPELL,
    ACT_CONSOLE,
    ACT_RESETDEMO,
    ACT_FILLCREATURE,
    ACT_EDITMODE,
    ACT_FORWARDS,
    ACT_BACKWARDS,
    ACT_LEFT,
    ACT_RIGHT,
    ACT_UP,
    ACT_DOWN,
    ACT_DIMLIGHT,
    ACT_BRIGHTENLIGHT,
    ACT_REDUP,
    ACT_GREENUP,
    ACT_BLUEUP,
    ACT_REDDOWN,
    ACT_GREENDOWN,
    ACT_BLUEDOWN,
    ACT_INSERTMODE,
    ACT_INSERT,
    ACT_DELETE,
    ACT_CREATURECAM,
    ACT_FREECAM,
    ACT_TEXTURESONOFF,
    ACT_FLIPMOUSE,
    ACT_CHANGEWEAPON,
    ACT_MUSICONOFF,
    ACT_CURSORONOFF,
    ACT_AIONOFF,
    ACT_INSERTTYPEBACK,
    ACT_RESET,
    ACT_WATCH,
    ACT_FOVUP,
    ACT_FOVDOWN,
    ACT_UNNAMED37,
    ACT_CAMERAMODE,
    ACT_INSERTTYPE,
    ACT_FILTERMODE,
    NOOFACTIONS
};

// Scan code bound to each action; 0 (never down) until bound.
extern uint8_t ActionKeys[NOOFACTIONS];

// Interface options set by the configuration files.

// Sets the options to their defaults and binds the default keys; editor-only actions and
// `invertmouse` are left as they are. Run at start-up and before a configuration is loaded.
void CONFIG_setdefaults();
// Runs one configuration file or conversion script; a missing file changes nothing.
void CONFIG_readconfigfile(const char* path);
// Binds the named key to the named action when both names are known.
void CONFIG_setkey(const char* action, const char* key);
// The action number of a name (ignoring case), or -1; editor-only names need `opteditor`.
int CONFIG_actionindex(const char* name);
// The scan code of a key name (ignoring case), or -1.
int CONFIG_keycode(const char* name);
// The start-up sequence: the defaults, then the configuration named by "Config\ConfigName.cfg".
// Run by the game defaults step, after the conversion script and the log flush.
void CONFIG_startup();
// The label of configuration slot n (1 to 8) into out: "UNUSED" when the file is missing, "Not
// named" when it holds no `configname` word.
void CONFIG_slotlabel(int slot, char* out, int size);
// LOAD CONFIG: item 0 is "Config\default.cfg", item n (1 to 8) "Config\cfg%d.cfg". When the file
// opens: defaults, the file, and the name written into "Config\ConfigName.cfg". Returns false when
// the file cannot be opened (nothing changes).
bool CONFIG_loadconfig(int item);
