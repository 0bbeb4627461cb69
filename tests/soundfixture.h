// soundfixture.h: the loopback sound device for tests of routines that play sounds: bank slots
// holding a short tone under a given name, and which of those names have started.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/sound.h"
#include "render/sound.h"

struct LoopbackSounds
{
    bool open;
    LoopbackSounds()
    {
        PSND_closedevice();
        open = PSND_openloopback(PSND_FREQUENCY);
        SOUNDInitSound(0);
    }
    ~LoopbackSounds() { SOUND_closedevice(); }

    // A tenth of a second of tone in the next free slot, named `name`; false when none was made.
    bool add(const char* name)
    {
        int slot = SOUND_findfreeslot();
        if (slot < 0) return false;
        const int bytes = PSND_FREQUENCY / 10;
        PsndBuffer* b = PSND_createbuffer(1, PSND_FREQUENCY, 8, bytes);
        void *r1 = nullptr, *r2 = nullptr;
        int l1 = 0, l2 = 0;
        if (!b || PSND_lock(b, 0, bytes, &r1, &l1, &r2, &l2) != PSND_OK) return false;
        for (int i = 0; i < l1; i++) ((uint8_t*)r1)[i] = (uint8_t)(128 + 100 * std::sin(i * 0.3));
        if (PSND_unlock(b, r1, l1, r2, l2) != PSND_OK) return false;
        std::snprintf(soundbank[slot].name, sizeof soundbank[slot].name, "%.63s", name);
        soundbank[slot].buffer = b;
        return true;
    }
    // The names of the slots playing now, in slot order.
    static std::vector<std::string> playing()
    {
        std::vector<std::string> names;
        for (const SoundSlot& s : soundbank)
            if (s.buffer && PSND_isplaying(s.buffer)) names.push_back(s.name);
        return names;
    }
    // Mixes until every sound has ended.
    static void finish()
    {
        std::vector<int16_t> out(2 * PSND_FREQUENCY / 2);
        PSND_renderloopback(out.data(), PSND_FREQUENCY / 2);
    }
};
