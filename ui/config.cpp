// config.cpp: the action and key name tables, the default bindings, the configuration file
// language, the name file read at start-up and the configuration slots.
#include "ui/config.h"
#include "ui/defaultbindings.h"

#include "core/files.h"
#include "core/oswin.h"
#include "core/ase.h"
#include "core/settings.h"
#include "platform/keynames.h"
#include "platform/system.h"
#include "core/globals.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

// Keeps the key bindings and option switches and fills them from text files. ActionKeys is indexed
// by action number and holds a key code; CONFIG_setkey writes it after both names have been looked
// up. Start-up and loading a slot take the same path: defaults first, then the chosen file read
// word by word on top, so later words override earlier ones. Config\ConfigName.cfg carries the
// choice from one run to the next: CONFIG_loadconfig writes a base name there and CONFIG_startup
// reads it back.
uint8_t ActionKeys[NOOFACTIONS];

namespace
{
struct ActionName
{
    const char* name;
    // Such an action is found only while opteditor is 1; otherwise its name counts as unknown.
    bool editoronly;
};

// Indexed by action number; action 37 has no name and is never bound.
const ActionName actionnames[NOOFACTIONS] = {
    {"nextspell", false},     {"prevspell", false},   {"fillspell", true},     {"console", false},
    {"resetdemo", false},     {"fillcreature", true}, {"editmode", true},      {"forwards", false},
    {"backwards", false},     {"left", false},        {"right", false},        {"up", false},
    {"down", false},          {"dimlight", true},     {"brightenlight", true}, {"redup", true},
    {"greenup", true},        {"blueup", true},       {"reddown", true},       {"greendown", true},
    {"bluedown", true},       {"insertmode", true},   {"insert", true},        {"delete", true},
    {"creaturecam", false},   {"freecam", true},      {"texturesonoff", true}, {"flipmouse", false},
    {"changeweapon", false},  {"musiconoff", false},  {"cursoronoff", false},  {"aionoff", false},
    {"inserttypeback", true}, {"reset", false},       {"watch", false},        {"fovup", false},
    {"fovdown", false},       {nullptr, false},       {"cameramode", false},   {"inserttype", true},
    {"filtermode", false},
};

// A configuration base name read from a file selects a file inside Config\ only.
bool safeconfigname(const char* name)
{
    // The limit of 64 matches the %.64s used when CONFIG_startup builds the path, so an accepted
    // name is not cut there.
    if (!name[0] || std::strlen(name) > 64) return false;
    if (std::strchr(name, '\\') || std::strchr(name, '/') || std::strchr(name, ':')) return false;
    if (std::strstr(name, "..")) return false;
    return true;
}
} // namespace

// Returns the action number, ignoring case, or -1 for a null, unknown or currently hidden name.
// The result depends on opteditor at the time of the call.
int CONFIG_actionindex(const char* name)
{
    if (!name) return -1;
    for (int i = 0; i < NOOFACTIONS; i++)
    {
        const ActionName& a = actionnames[i];
        if (!a.name || (a.editoronly && opteditor != 1)) continue;
        if (strcasecmp(a.name, name) == 0) return i;
    }
    return -1;
}

// Linear search ignoring case; the first table entry with the name wins, and -1 means null or
// unknown.
int CONFIG_keycode(const char* name)
{
    if (!name) return -1;
    for (const PinKeyName& k : PIN_keynames)
        if (strcasecmp(k.name, name) == 0) return k.code;
    return -1;
}

void CONFIG_setkey(const char* action, const char* key)
{
    int a = CONFIG_actionindex(action);
    int k = CONFIG_keycode(key);
    // Both names must resolve, or the old binding stays. Nothing checks whether another action
    // already uses the key, so two actions can share one.
    if (a >= 0 && k >= 0)
    {
        ActionKeys[a] = (uint8_t)k;
        if (configtrace)
            LOG_printf("\nAction >%s< assigned to key >%s<   ActionKeys[%d]=%d", action, key, a, k);
        return;
    }
    if (!configtrace) return;
    // These are separate tests, so a line with two bad names reports both. The empty string stands
    // in for a null name, which %s must not receive.
    if (a < 0) LOG_printf("\n********** Action >%s< not recognised **********", action ? action : "");
    if (k < 0) LOG_printf("\n********** Key >%s< not recognised **********", key ? key : "");
}

void CONFIG_setdefaults()
{
    optclouds = 1;
    optbigpanel = 1;
    optcamlink = 0;
    // Cleared before the bindings are applied, because CONFIG_setkey skips editor-only actions
    // while this is not 1.
    opteditor = 0;
    opticons = 1;
    for (auto& b : CONFIG_defaultbindings) CONFIG_setkey(b[0], b[1]);
}

void CONFIG_readconfigfile(const char* path)
{
    FILE* f = FILE_opentext(path);
    if (!f)
    {
        if (configtrace) LOG_printf("\nCan't find >%s< file.", path);
        return;
    }
    if (configtrace) LOG_printf("\nScanning >%s< file.", path);
    char word[FILE_TOKENSIZE], a[FILE_TOKENSIZE], b[FILE_TOKENSIZE];
    // Reading goes by words, not lines: a command takes its arguments from the words that follow,
    // wherever the line breaks are.
    while (FILE_readtoken(f, word))
    {
        if (strcasecmp(word, "setkey") == 0)
        {
            FILE_readtoken(f, a);
            FILE_readtoken(f, b);
            CONFIG_setkey(a, b);
        }
        else if (strcasecmp(word, "invertmouse") == 0)
        {
            invertmouse = invertmouse == 1 ? 0 : 1;
            if (configtrace) LOG_printf("\nMouse up/down is reversed.");
        }
        else if (strcasecmp(word, "cloudsoff") == 0)
        {
            optclouds = 0;
            if (configtrace) LOG_printf("\nClouds are turned off.");
        }
        else if (strcasecmp(word, "smallpanel") == 0)
        {
            optbigpanel = 0;
            if (configtrace) LOG_printf("\npanel is small.");
        }
        else if (strcasecmp(word, "camlink") == 0)
        {
            optcamlink = 1;
            if (configtrace) LOG_printf("\ncamlink is on.");
        }
        else if (strcasecmp(word, "editor") == 0)
        {
            // Takes effect at once: setkey commands for editor-only actions are accepted after
            // this word and refused before it.
            opteditor = 1;
            if (configtrace) LOG_printf("\neditor is on.");
        }
        else if (strcasecmp(word, "icons") == 0)
        {
            opticons = 1;
            if (configtrace) LOG_printf("\nicons are on.");
        }
        else
        {
            // The conversion commands: word 1 is the export, word 2 the target, handed over
            // target first.
            static const struct
            {
                const char* word;
                int mode, variant;
            } commands[] = {
                {"land", 0, 0}, {"multi", 0, 1}, {"creature", 1, 0}, {"sphere", 1, 1}, {"explode", 1, 2}};
            // A word that matches no command is dropped without a message, which is also how the
            // configname word used by CONFIG_slotlabel passes through here.
            for (const auto& c : commands)
            {
                if (strcasecmp(word, c.word) != 0) continue;
                FILE_readtoken(f, a);
                FILE_readtoken(f, b);
                // For example, "multi x y" calls ASE_convertfile with y, x, 0, 1.
                ASE_convertfile(b, a, c.mode, c.variant);
                break;
            }
        }
    }
    fclose(f);
}

void CONFIG_startup()
{
    // Comes before anything that can fail, so a missing, empty or refused name file still leaves
    // the default bindings in place.
    CONFIG_setdefaults();
    FILE* f = FILE_opentext("Config\\ConfigName.cfg");
    if (!f)
    {
        if (configtrace) LOG_printf("\nCan't find >Config\\ConfigName.cfg< config file.");
        return;
    }
    char name[FILE_TOKENSIZE];
    bool have = FILE_readtoken(f, name);
    fclose(f);
    if (!have) return;
    // The name becomes part of a path, so it is checked first; a refusal is logged even when
    // configtrace is off.
    if (!safeconfigname(name))
    {
        LOG_printf("\n WARNING : configuration name >%.64s< refused", name);
        return;
    }
    char path[96];
    // The longest result is 7 + 64 + 4 characters plus the terminator, 76 bytes of the 96.
    std::snprintf(path, sizeof path, "Config\\%.64s.cfg", name);
    CONFIG_readconfigfile(path);
}

// Writes one of three results: "UNUSED" when the slot file cannot be opened, the word after the
// first configname, or "Not named" when there is no such word or nothing follows it. Output is cut
// to size; a null buffer or a size of 0 or less does nothing.
void CONFIG_slotlabel(int slot, char* out, int size)
{
    if (!out || size <= 0) return;
    char path[32];
    std::snprintf(path, sizeof path, "Config\\cfg%d.cfg", slot);
    FILE* f = FILE_opentext(path);
    if (!f)
    {
        std::snprintf(out, (size_t)size, "UNUSED");
        return;
    }
    char word[FILE_TOKENSIZE];
    bool found = false;
    while (FILE_readtoken(f, word))
        if (strcasecmp(word, "configname") == 0)
        {
            found = true;
            break;
        }
    char label[100] = "";
    if (found && FILE_readtoken(f, label, sizeof label))
        std::snprintf(out, (size_t)size, "%s", label);
    else
        std::snprintf(out, (size_t)size, "Not named");
    fclose(f);
}

bool CONFIG_loadconfig(int item)
{
    // Item 0 is the default configuration and 1 to 8 are the slots.
    if (item < 0 || item > 8) return false;
    char path[32], name[16];
    if (item == 0)
    {
        std::snprintf(path, sizeof path, "Config\\default.cfg");
        std::snprintf(name, sizeof name, "Default");
    }
    else
    {
        std::snprintf(path, sizeof path, "Config\\cfg%d.cfg", item);
        std::snprintf(name, sizeof name, "cfg%d", item);
    }
    // Opened only to see that it exists. Doing so before the defaults are set means that a missing
    // slot returns false with the current bindings and options untouched.
    FILE* f = FILE_opentext(path);
    if (!f) return false;
    fclose(f);
    // Without this reset, the options it covers would carry over from the previous configuration
    // when the new file does not mention them.
    CONFIG_setdefaults();
    CONFIG_readconfigfile(path);
    // The choice is kept for the next start only when the name file can be written.
    FILE* out = PSYS_openaside("Config\\ConfigName.cfg", "wt");
    if (!out)
        LOG_printf("\n WARNING : Cant write %s", "Config\\ConfigName.cfg");
    else
    {
        // Stores the base name without folder or extension, since CONFIG_startup adds both: cfg3
        // becomes Config\cfg3.cfg.
        std::fprintf(out, "%s\n", name);
        if (!PSYS_closeaside(out, "Config\\ConfigName.cfg", true))
            LOG_printf("\n WARNING : Cant write %s", "Config\\ConfigName.cfg");
    }
    // Still true when the name file could not be written, because the configuration itself is
    // already in force.
    return true;
}
