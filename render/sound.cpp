// sound.cpp: the sound bank: loading ".pcm" files into the 256 slots, choosing the copy a play
// takes, the volume of a sound at a world position, and the game's fixed list of sounds.
#include "render/sound.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "core/blasts.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "core/viewer.h"
#include "platform/sound.h"
#include "platform/system.h"

SoundSlot soundbank[SOUND_MAXSLOTS];
char ambientsounds[SOUND_NOOFAMBIENT][SOUND_NAMELEN];

namespace
{
// The distance from (x, y, z) to the local viewer.
double viewerdistance(float x, float z, float y)
{
    const Viewer& v = viewer[playerno];
    double dx = (double)x - v.position[0], dy = (double)y - v.position[1], dz = (double)z - v.position[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
} // namespace

int Initdirectsound(int window)
{
    (void)window; // OpenAL needs no window to share the device with
    if (PSND_deviceopen()) return 16;
    if (!PSND_opendevice()) return 0;
    LOG_printf("\ncool coop for sound");
    if (!PSND_createmixer()) return 0;
    LOG_printf("\n primary sound ok");
    return 16;
}

void SOUNDInitSound(int window)
{
    (void)window;
    // Releasing the emptied slots' buffers keeps one level's sounds from piling up on the next's.
    for (SoundSlot& s : soundbank)
    {
        PSND_releasebuffer(s.buffer);
        s.buffer = nullptr;
        s.name[0] = 0;
    }
}

void SOUND_closedevice()
{
    SOUNDInitSound(0);
    PSND_closedevice();
}

void SOUND_loadsound(const char* name)
{
    SOUND_loadintoslot(name);
}

void SOUND_loadintoslot(const char* name)
{
    int slot = SOUND_findfreeslot();
    if (slot < 0) return;
    SoundSlot& s = soundbank[slot];
    std::snprintf(s.name, sizeof s.name, "%s", name);
    FILE* f = PSYS_fopen(name, "rb");
    if (!f) return;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::rewind(f);
    if (size > 0 && size <= INT_MAX) s.buffer = SOUND_createbuffer(f, (int)size);
    std::fclose(f);
}

int SOUND_findfreeslot()
{
    for (int i = 0; i < SOUND_MAXSLOTS; i++)
        if (!soundbank[i].buffer) return i;
    return -1;
}

int SOUND_findslot(const char* name, int volume, int nointerrupt)
{
    bool matched = false;
    for (int i = 0; i < SOUND_MAXSLOTS; i++)
    {
        if (strncasecmp(soundbank[i].name, name, SOUND_NAMELEN - 1) != 0) continue;
        matched = true;
        if (soundbank[i].buffer && !PSND_isplaying(soundbank[i].buffer)) return i;
    }
    if (nointerrupt > 0 || !matched) return -1;
    int quietest = -1, lowest = 0;
    for (int i = 0; i < SOUND_MAXSLOTS; i++)
    {
        if (!soundbank[i].buffer || strncasecmp(soundbank[i].name, name, SOUND_NAMELEN - 1) != 0) continue;
        int v = PSND_getvolume(soundbank[i].buffer);
        if (quietest < 0 || v < lowest) quietest = i, lowest = v;
    }
    return quietest >= 0 && lowest < volume ? quietest : -1;
}

void SOUND_playpositional(const char* name, int ignored, float x, float z, float y, float gain,
                          int nointerrupt)
{
    (void)ignored;
    int volume = (int)(-12.5 * viewerdistance(x, z, y));
    if (gain < 1.0f)
        volume += (int)(gain * 10000.0f - 10000.0f);
    else if (gain > 1.0f)
        volume = (int)(volume / gain);
    volume = std::clamp(volume, -10000, -1);
    int slot = SOUND_findslot(name, volume, nointerrupt);
    if (slot >= 0) SOUND_playslot(slot, volume);
}

void SOUND_playat(const char* name, int ignored, float x, float z, float y, float gain)
{
    SOUND_playpositional(name, ignored, x, z, y, gain, 0);
}

void SOUND_playatifidle(const char* name, int ignored, float x, float z, float y, float gain)
{
    SOUND_playpositional(name, ignored, x, z, y, gain, 1);
}

void SOUND_play(const char* name)
{
    SOUND_playslot(SOUND_findslot(name, 0, 1), 0);
}

void SOUND_playnear(const char* name, float x, float z, float y)
{
    int volume = (int)(-25.0 * viewerdistance(x, z, y));
    if (volume < -10000) return;
    int slot = SOUND_findslot(name, volume, 1);
    if (slot >= 0) SOUND_playslot(slot, volume);
}

void SOUND_playslot(int slot, int volume)
{
    // SOUND_findslot answers -1 when no copy may play; that, like any slot outside the bank,
    // plays nothing.
    if (slot < 0 || slot >= SOUND_MAXSLOTS) return;
    PsndBuffer* b = soundbank[slot].buffer;
    if (!b) return;
    if (PSND_isplaying(b))
    {
        PSND_setposition(b, 0);
        PSND_setvolume(b, volume);
        PSND_setpan(b, 0);
        return;
    }
    PSND_setvolume(b, volume);
    PSND_setpan(b, 0);
    PSND_play(b);
}

PsndBuffer* SOUND_createbuffer(FILE* file, int size)
{
    if (!PSND_ready()) return nullptr;
    PsndBuffer* b = PSND_createbuffer(1, PSND_FREQUENCY, 8, size);
    if (!b) return nullptr;
    if (!SOUND_fillbuffer(b, file, size))
    {
        PSND_releasebuffer(b);
        return nullptr;
    }
    return b;
}

int SOUND_fillbuffer(PsndBuffer* buffer, FILE* file, int size)
{
    void *region1 = nullptr, *region2 = nullptr;
    int length1 = 0, length2 = 0;
    int result = PSND_lock(buffer, 0, size, &region1, &length1, &region2, &length2);
    if (result == PSND_ERR_BUFFERLOST)
    {
        PSND_restore(buffer);
        result = PSND_lock(buffer, 0, size, &region1, &length1, &region2, &length2);
    }
    if (result != PSND_OK) return 0;
    SOUND_readchunk(region1, file, length1, size);
    if (region2) SOUND_readchunk(region2, file, length2, size - length1);
    return PSND_unlock(buffer, region1, length1, region2, length2) == PSND_OK ? 1 : 0;
}

int SOUND_readchunk(void* destination, FILE* file, int count, int remaining)
{
    if (remaining <= 0 || count <= 0 || !destination || !file) return 0;
    return (int)std::fread(destination, 1, (size_t)count, file);
}

void SOUNDGAME_loadsounds()
{
    static const char* const fixed[] = {"data\\sounds\\parso.pcm", "data\\sounds\\bodexp.pcm",
                                        "data\\sounds\\here.pcm", "data\\sounds\\tovstk8.pcm",
                                        // The surface footstep sounds.
                                        "data\\sounds\\rockstep.pcm", "data\\sounds\\woodfoot.pcm",
                                        "data\\sounds\\stonefoot.pcm", "data\\sounds\\hardfoot1.pcm",
                                        "data\\sounds\\icefoot1.pcm", "data\\sounds\\hardfoot3.pcm",
                                        "data\\sounds\\squelchfoot.pcm"};
    // Five copies of each, so that these can play over each other.
    static const char* const fivefold[] = {"data\\sounds\\chestbt.pcm", "data\\sounds\\cheer1.pcm",
                                           "data\\sounds\\roar4.pcm", "data\\sounds\\throw4.pcm"};
    for (const char* name : fixed) SOUND_loadsound(name);
    for (int copy = 0; copy < 5; copy++)
        for (const char* name : fivefold) SOUND_loadsound(name);
    for (int i = 0; i < SOUND_NOOFAMBIENT; i++)
    {
        std::snprintf(ambientsounds[i], SOUND_NAMELEN, "data\\sounds\\ambient%d.pcm", i + 1);
        SOUND_loadsound(ambientsounds[i]);
    }
    // Every creature type's animation sounds (but "none"), the player character's list of extra
    // sounds, and each type's two sounds; then the sound of every blast and cursor type.
    for (int t = 1; t <= noofcreaturestatics && t < CREATURE_MAXTYPES; t++)
    {
        const CreatureStatics& type = creaturestatics[t];
        for (int a = 1; a <= type.noofanims && a < CREATURE_MAXANIMS; a++)
            if (std::strcmp(type.anims[a].sound, "data\\sounds\\none.pcm") != 0)
                SOUND_loadsound(type.anims[a].sound);
        if (t == 1)
            for (int i = 0; i < type.noofsounds && i < CREATURE_MAXSOUNDS; i++)
                SOUND_loadsound(type.soundnames[i]);
        SOUND_loadsound(type.sound1);
        SOUND_loadsound(type.sound2);
    }
    for (int t = 1; t <= noofblaststatics && t < BLAST_MAXTYPES; t++) SOUND_loadsound(blaststatics[t].sound);
    for (int t = 1; t <= noofcursorstatics && t < CURSOR_MAXTYPES; t++)
        SOUND_loadsound(cursorstatics[t].sound);
    // The level effects play the thunder by this fixed name after a flash, and nothing else loads
    // it; it comes last so that every other sound keeps its slot.
    SOUND_loadsound("data\\sounds\\thunder.pcm");
}
