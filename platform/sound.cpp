// sound.cpp: the sound service on OpenAL Soft: the device and its mixer (or the loopback device of
// the tests), and a fixed table of static buffers, each an OpenAL buffer with a source of its own.
#include "platform/sound.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <vector>

// Plays mono sounds through one OpenAL device and context held in file-wide variables. Control
// runs from opening the device to making the mixer, or both at once for the loopback, and then to
// buffers taken from a fixed table. Sample data goes from a lock, which hands out memory kept
// here, to an unlock, which copies it into the OpenAL buffer that the source plays. The buffer
// calls first check that the slot is in use and a mixer exists, so a pointer to a free slot is not
// passed on to OpenAL.
struct PsndBuffer
{
    bool used;
    ALuint albuffer;
    ALuint source;
    std::vector<uint8_t> samples; // what a lock hands out; the voice gets a copy at unlock
    bool locked;
    // While set, lock, play and reposition answer PSND_ERR_BUFFERLOST; PSND_restore clears it.
    bool lost;
    int volume;
    int pan;
};

namespace
{
ALCdevice* device;
ALCcontext* mixer;
bool loopback;
// Slots do not move but are reused: once a buffer is released, its pointer may come to name
// another sound, so holders must drop it.
PsndBuffer buffers[PSND_MAXBUFFERS];

bool makemixer(const ALCint* attributes)
{
    mixer = alcCreateContext(device, attributes);
    if (!mixer) return false;
    // The AL calls in this file name no context and act on the current one, so a context that
    // cannot be made current is of no use and is destroyed.
    if (!alcMakeContextCurrent(mixer))
    {
        alcDestroyContext(mixer);
        mixer = nullptr;
        return false;
    }
    // The bank's volume is the only attenuation: no distance model, every voice at the listener.
    alDistanceModel(AL_NONE);
    return true;
}

float gainof(int volume)
{
    // Volume -2000 gives 10^-1 = 0.1 and -600 about 0.5. The lowest volume is cut to exactly 0,
    // because the formula would still leave 0.00001.
    return volume <= PSND_SILENCE ? 0.0f : (float)std::pow(10.0, volume / 2000.0);
}

// A pan places the voice on the unit circle in front of the listener, so only its direction
// counts; pan 0 is straight ahead, equal on both channels.
void placevoice(PsndBuffer* b)
{
    // Pan 5000 gives x = 0.5 and z = -0.87, still at distance 1. The range check in PSND_setpan
    // keeps x within -1 to 1; beyond that the root would be taken of a negative number.
    float x = (float)b->pan / (float)PSND_PANRIGHT;
    alSource3f(b->source, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
}

bool alive(const PsndBuffer* b)
{
    return b && b->used && mixer;
}
} // namespace

bool PSND_opendevice()
{
    if (device) return true;
    device = alcOpenDevice(nullptr);
    loopback = false;
    return device != nullptr;
}

bool PSND_createmixer()
{
    if (!device) return false;
    // A repeated call keeps the present context, since the sources and buffers in use depend on
    // it.
    if (mixer) return true;
    // Every voice is mono; asking for all of them as mono gives 256 on the null device (by
    // default one of them is kept for stereo).
    const ALCint attributes[] = {ALC_MONO_SOURCES, PSND_MAXBUFFERS, ALC_STEREO_SOURCES, 0, 0};
    return makemixer(attributes);
}

bool PSND_openloopback(int frequency)
{
    if (device) return false;
    device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!device) return false;
    loopback = true;
    // Asked before the context is made, because PSND_renderloopback hands out 16-bit stereo frames
    // and has no conversion of its own.
    if (!alcIsRenderFormatSupportedSOFT(device, frequency, ALC_STEREO_SOFT, ALC_SHORT_SOFT))
    {
        PSND_closedevice();
        return false;
    }
    // Pairs of name and value, ended by a single 0. HRTF is off so that its headphone filtering
    // does not alter the rendered samples.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 frequency,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_MONO_SOURCES,
                                 PSND_MAXBUFFERS,
                                 ALC_STEREO_SOURCES,
                                 0,
                                 0};
    if (!makemixer(attributes))
    {
        PSND_closedevice();
        return false;
    }
    return true;
}

void PSND_renderloopback(int16_t* out, int frames)
{
    if (frames <= 0 || !out) return;
    if (!device || !loopback || !mixer)
    {
        // Each frame is a left and a right value, so 100 frames clear 200 values.
        for (int i = 0; i < 2 * frames; i++) out[i] = 0;
        return;
    }
    alcRenderSamplesSOFT(device, out, frames);
}

bool PSND_deviceopen()
{
    return device != nullptr;
}

bool PSND_ready()
{
    return mixer != nullptr;
}

void PSND_closedevice()
{
    // Buffers go before the context, because releasing one makes AL calls that need it current.
    for (PsndBuffer& b : buffers)
        if (b.used) PSND_releasebuffer(&b);
    if (mixer)
    {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(mixer);
        mixer = nullptr;
    }
    if (device) alcCloseDevice(device);
    device = nullptr;
    loopback = false;
}

PsndBuffer* PSND_createbuffer(int channels, int frequency, int bitspersample, int bytes)
{
    if (!mixer) return nullptr;
    if (channels != 1 || frequency != PSND_FREQUENCY || bitspersample != 8) return nullptr;
    if (bytes <= 0 || bytes > PSND_MAXBYTES) return nullptr;
    PsndBuffer* b = nullptr;
    for (PsndBuffer& f : buffers)
        if (!f.used)
        {
            b = &f;
            break;
        }
    if (!b) return nullptr;
    // Clears an error left by earlier calls, so that the checks below speak for these calls alone.
    alGetError();
    ALuint albuffer = 0, source = 0;
    alGenBuffers(1, &albuffer);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR)
    {
        // The slot is not marked used yet, so deleting the AL buffer is all there is to undo.
        alDeleteBuffers(1, &albuffer);
        return nullptr;
    }
    b->used = true;
    b->albuffer = albuffer;
    b->source = source;
    b->samples.assign((size_t)bytes, 128); // 8-bit unsigned silence
    b->locked = false;
    b->lost = false;
    b->volume = 0;
    b->pan = 0;
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(source, AL_GAIN, 1.0f);
    placevoice(b);
    return b;
}

void PSND_releasebuffer(PsndBuffer* b)
{
    if (!b || !b->used) return;
    if (mixer)
    {
        // The order matters: OpenAL refuses to delete a buffer that a source still holds, so the
        // source is stopped, emptied and deleted first.
        alSourceStop(b->source);
        alSourcei(b->source, AL_BUFFER, 0);
        alDeleteSources(1, &b->source);
        alDeleteBuffers(1, &b->albuffer);
    }
    b->used = false;
    b->samples.clear();
    b->samples.shrink_to_fit();
}

int PSND_lock(PsndBuffer* b, int offset, int bytes, void** region1, int* length1, void** region2,
              int* length2)
{
    if (!alive(b) || !region1 || !length1) return PSND_ERR_INVALIDARG;
    if (b->lost) return PSND_ERR_BUFFERLOST;
    if (b->locked) return PSND_ERR_LOCKED;
    int size = (int)b->samples.size();
    // Compared as size - offset so that the sum of offset and bytes cannot overflow. With 1000
    // bytes and offset 900, 100 bytes pass and 101 are refused.
    if (offset < 0 || bytes <= 0 || offset >= size || bytes > size - offset) return PSND_ERR_INVALIDARG;
    *region1 = b->samples.data() + offset;
    *length1 = bytes;
    if (region2) *region2 = nullptr;
    if (length2) *length2 = 0;
    b->locked = true;
    return PSND_OK;
}

int PSND_unlock(PsndBuffer* b, void* region1, int length1, void* region2, int length2)
{
    (void)region1;
    (void)length1;
    (void)region2;
    (void)length2;
    if (!alive(b)) return PSND_ERR_INVALIDARG;
    if (!b->locked) return PSND_ERR_LOCKED;
    // Cleared before the lost check, so a buffer lost while locked can be locked again after its
    // restore.
    b->locked = false;
    if (b->lost) return PSND_ERR_BUFFERLOST;
    // OpenAL keeps a buffer's storage fixed while a source holds it: let go, refill, take again.
    alGetError();
    alSourceStop(b->source);
    alSourcei(b->source, AL_BUFFER, 0);
    // The whole buffer is uploaded even when the lock covered a part of it; bytes outside the lock
    // keep their earlier values.
    alBufferData(b->albuffer, AL_FORMAT_MONO8, b->samples.data(), (ALsizei)b->samples.size(), PSND_FREQUENCY);
    alSourcei(b->source, AL_BUFFER, (ALint)b->albuffer);
    return alGetError() == AL_NO_ERROR ? PSND_OK : PSND_ERR_FAILED;
}

int PSND_restore(PsndBuffer* b)
{
    if (!alive(b)) return PSND_ERR_INVALIDARG;
    // Clears the flag alone: the samples and the lock state stay as they were.
    b->lost = false;
    return PSND_OK;
}

void PSND_marklost(PsndBuffer* b)
{
    if (!alive(b)) return;
    b->lost = true;
    alSourceStop(b->source);
}

int PSND_play(PsndBuffer* b)
{
    if (!alive(b)) return PSND_ERR_INVALIDARG;
    if (b->lost) return PSND_ERR_BUFFERLOST;
    alGetError();
    alSourcePlay(b->source);
    return alGetError() == AL_NO_ERROR ? PSND_OK : PSND_ERR_FAILED;
}

int PSND_setposition(PsndBuffer* b, int offset)
{
    if (!alive(b)) return PSND_ERR_INVALIDARG;
    if (b->lost) return PSND_ERR_BUFFERLOST;
    if (offset < 0 || offset >= (int)b->samples.size()) return PSND_ERR_INVALIDARG;
    alGetError();
    // One byte is one sample in this format, so offset 11025 is half a second in.
    alSourcei(b->source, AL_BYTE_OFFSET, offset);
    return alGetError() == AL_NO_ERROR ? PSND_OK : PSND_ERR_FAILED;
}

bool PSND_isplaying(PsndBuffer* b)
{
    if (!alive(b) || b->lost) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(b->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

int PSND_setvolume(PsndBuffer* b, int volume)
{
    if (!alive(b)) return PSND_ERR_INVALIDARG;
    if (volume < PSND_SILENCE || volume > 0) return PSND_ERR_INVALIDARG;
    // Kept as given, so PSND_getvolume returns the exact number instead of working it back from
    // the gain.
    b->volume = volume;
    alSourcef(b->source, AL_GAIN, gainof(volume));
    return PSND_OK;
}

int PSND_getvolume(PsndBuffer* b)
{
    return alive(b) ? b->volume : PSND_SILENCE;
}

int PSND_setpan(PsndBuffer* b, int pan)
{
    if (!alive(b)) return PSND_ERR_INVALIDARG;
    if (pan < PSND_PANLEFT || pan > PSND_PANRIGHT) return PSND_ERR_INVALIDARG;
    b->pan = pan;
    placevoice(b);
    return PSND_OK;
}
