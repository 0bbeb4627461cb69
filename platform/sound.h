// sound.h: the sound service, on OpenAL Soft. One output device and mixer for the run (the default
// device, so OpenAL's own settings choose it: ALSOFT_DRIVERS=null is the silent "No Output" device,
// the wave backend writes a file), and static sound buffers of one format only, PCM mono 8-bit
// unsigned at 22,050 Hz, each filled by lock and unlock and played once by a voice of its own.
// Volumes are in hundredths of a decibel, 0 (full) to -10,000 (silence); there is no distance
// attenuation and no 3D placement, so the volume is the only attenuation and pan 0 plays centred.
// Tests open a loopback device instead and render its output on demand.
#pragma once
#include <cstdint>

struct PsndBuffer; // a static sound buffer with its own voice

// Result codes of the buffer calls (0 is success).
enum : int
{
    PSND_OK = 0,
    PSND_ERR_INVALIDARG = -1, // null buffer, a region or value outside the buffer's range
    PSND_ERR_NOMIXER = -2,    // the device has no mixer (or was closed)
    PSND_ERR_BUFFERLOST = -3, // the buffer was lost: restore and fill it again
    PSND_ERR_LOCKED = -4,     // locked twice, or unlocked when not locked
    PSND_ERR_FAILED = -5,     // the library refused the call
};

constexpr int PSND_MAXBUFFERS = 256;      // buffers alive at once, one voice each; all may play together
constexpr int PSND_FREQUENCY = 22050;     // the one sample rate of a buffer
constexpr int PSND_MAXBYTES = 0x0FFFFFFF; // the largest buffer
constexpr int PSND_SILENCE = -10000;      // the lowest volume; it plays nothing
constexpr int PSND_PANLEFT = -10000, PSND_PANRIGHT = 10000;

// Opens the default output device; called once at start-up. False when no device opens.
bool PSND_opendevice();
// Creates the mixer on the open device (every voice mono, 256 of them); called once after
// PSND_opendevice. False on failure.
bool PSND_createmixer();
// Opens the loopback device and its mixer, rendering stereo 16-bit at `frequency` on demand;
// called by tests instead of the two above. False on failure.
bool PSND_openloopback(int frequency);
// Mixes `frames` stereo frames of the loopback device into out (2 x frames values, left first);
// called by tests. Writes silence when no loopback device is open.
void PSND_renderloopback(int16_t* out, int frames);
// True once a device is open (with or without its mixer).
bool PSND_deviceopen();
// True while a mixer is there to make and play buffers.
bool PSND_ready();
// Releases every buffer still alive, the mixer and the device; called at exit and by tests.
void PSND_closedevice();

// Creates a static buffer of `bytes` bytes, filled with silence; called once per sound loaded.
// Null when there is no mixer, the format is not PCM mono 8-bit at 22,050 Hz, `bytes` is 0 or
// above PSND_MAXBYTES, or every voice is taken.
PsndBuffer* PSND_createbuffer(int channels, int frequency, int bitspersample, int bytes);
// Releases a buffer (null does nothing); called when its sound slot is emptied.
void PSND_releasebuffer(PsndBuffer* b);
// Locks `bytes` bytes from `offset` for writing; called before filling. The buffer does not wrap,
// so the whole range is region 1 and region 2 is null with length 0.
int PSND_lock(PsndBuffer* b, int offset, int bytes, void** region1, int* length1, void** region2,
              int* length2);
// Unlocks the regions of PSND_lock and hands the buffer's samples to the voice; called after
// filling. A playing copy stops.
int PSND_unlock(PsndBuffer* b, void* region1, int length1, void* region2, int length2);
// Restores a lost buffer; called when a lock reports PSND_ERR_BUFFERLOST. Its samples must be
// filled again.
int PSND_restore(PsndBuffer* b);
// Test hook: marks a buffer lost, as when another program takes the device; it stops playing.
void PSND_marklost(PsndBuffer* b);
// Starts the buffer once (no loop) from its current position; called by the sound bank's play.
int PSND_play(PsndBuffer* b);
// Moves the play position to a byte offset (0 rewinds); a playing buffer goes on from there.
int PSND_setposition(PsndBuffer* b, int offset);
// True while the buffer plays.
bool PSND_isplaying(PsndBuffer* b);
// Sets the volume, PSND_SILENCE to 0; played as gain 10^(volume / 2000), PSND_SILENCE as 0.
int PSND_setvolume(PsndBuffer* b, int volume);
// The last volume set (0 for a new buffer, PSND_SILENCE for null).
int PSND_getvolume(PsndBuffer* b);
// Sets the pan, PSND_PANLEFT to PSND_PANRIGHT; 0 is centre, equal on both channels.
int PSND_setpan(PsndBuffer* b, int pan);
