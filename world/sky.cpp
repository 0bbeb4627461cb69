// sky.cpp: the rooms' sky settings: reading each room's "sky.txt" into its sky block, applying a
// block to the current atmosphere, and writing the file back.
#include "world/sky.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <strings.h>

#include "core/files.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "platform/system.h"
#include "render/pipeline.h"

int roomclouds;
int anyclouds;
float FogAlpha = 1.0f;
int RainType;
int RainIntensity;
int roomcamtype;
float roomcampos[3];
int32_t roomcamang[3];

namespace
{
std::string skypath(int n)
{
    char path[256];
    std::snprintf(path, sizeof path, "data\\World\\%s\\Rooms\\room%d\\sky.txt", worldname, n);
    return path;
}

// The block of room n holds what is current now.
void takecurrent(RoomRecord& r)
{
    r.skycolor = (int32_t)skycolour;
    r.clouds = roomclouds;
    r.LightningFreq = lightninginterval;
    r.LightningCol = (int32_t)lightningcolour;
    for (int i = 0; i < 3; i++)
    {
        r.Foglight[i] = Foglight[i];
        r.Fogdark[i] = Fogdark[i];
        r.campos[i] = roomcampos[i];
        r.camang[i] = roomcamang[i];
    }
    r.FogAlpha = FogAlpha;
    r.DistanceFog = DistanceFog;
    r.Fogheight = Fogheight;
    r.Fogbase = Fogbase;
    r.Heightfoggyness = Heightfoggyness;
    r.RainType = RainType;
    r.RainIntensity = RainIntensity;
    r.camtype = roomcamtype;
}

// A label, then a value; a missing or unreadable value leaves the old one.
void readint(FILE* f, int32_t* v)
{
    char label[FILE_TOKENSIZE];
    FILE_readtoken(f, label);
    int x;
    if (FILE_readint(f, &x)) *v = x;
}
void readfloat(FILE* f, float* v)
{
    char label[FILE_TOKENSIZE];
    FILE_readtoken(f, label);
    FILE_readfloat(f, v);
}
void readfloats(FILE* f, float v[3])
{
    char label[FILE_TOKENSIZE];
    FILE_readtoken(f, label);
    for (int i = 0; i < 3; i++) FILE_readfloat(f, &v[i]);
}
// A label and three channels, packed red x 65536 + green x 256 + blue; a channel that is missing
// keeps its old value. Channels are held to 0..255: a larger red would overflow the packed word.
void readcolour(FILE* f, int32_t* packed)
{
    char label[FILE_TOKENSIZE];
    FILE_readtoken(f, label);
    int c[3] = {(*packed >> 16) & 255, (*packed >> 8) & 255, *packed & 255};
    for (int i = 0; i < 3; i++)
    {
        FILE_readint(f, &c[i]);
        c[i] = std::clamp(c[i], 0, 255);
    }
    *packed = c[0] * 65536 + c[1] * 256 + c[2];
}
} // namespace

void ROOM_readsky(int n)
{
    if (n < 0 || n >= ROOM_MAXROOMS) return;
    RoomRecord& r = Room[n];
    takecurrent(r);
    r.skyspare[0] = r.skyspare[1] = 0;
    const std::string path = skypath(n);
    FILE* f = FILE_opentext(path.c_str());
    if (!f)
    {
        LOG_printf("\n WARNING : Cant find sky settings %s", path.c_str());
        return;
    }
    char label[FILE_TOKENSIZE], word[FILE_TOKENSIZE];
    readcolour(f, &r.skycolor);
    FILE_readtoken(f, label);
    if (FILE_readtoken(f, word)) r.clouds = strcasecmp(word, "on") == 0 ? 1 : 0;
    readint(f, &r.LightningFreq);
    readcolour(f, &r.LightningCol);
    readfloats(f, r.Foglight);
    readfloats(f, r.Fogdark);
    readfloat(f, &r.FogAlpha);
    readfloat(f, &r.DistanceFog);
    readfloat(f, &r.Fogheight);
    readfloat(f, &r.Fogbase);
    readfloat(f, &r.Heightfoggyness);
    readint(f, &r.RainType);
    readint(f, &r.RainIntensity);
    float* water[7] = {&xwavenormal,    &zwavenormal, &wavenormalstrength, &ripplesize,
                       &ripplestrength, &ripplegrow,  &rippleshrink};
    for (float* w : water) readfloat(f, w);
    readint(f, &r.camtype);
    readfloats(f, r.campos);
    // Written as pitch, roll, yaw; kept as roll, pitch, yaw.
    FILE_readtoken(f, label);
    int a[3] = {r.camang[1], r.camang[0], r.camang[2]};
    for (int i = 0; i < 3; i++) FILE_readint(f, &a[i]);
    r.camang[0] = a[1];
    r.camang[1] = a[0];
    r.camang[2] = a[2];
    fclose(f);

    if (r.clouds == 1) anyclouds = 1;
    // The level effects make this many drops every frame: hold it to what the blast table takes.
    if (r.RainIntensity < 0 || r.RainIntensity > SKY_MAXRAIN)
    {
        int held = r.RainIntensity < 0 ? 0 : SKY_MAXRAIN;
        LOG_printf("\n WARNING : %s asks for RainIntensity %d, %d used", path.c_str(), r.RainIntensity, held);
        r.RainIntensity = held;
    }
    // Only 1 (fixed) and 2 (watching) are cameras; the camera update takes any other value as none
    // (0). The value itself stays in the block, so the file keeps it when it is written back.
    if (r.camtype < 0 || r.camtype > 2)
        LOG_printf("\n WARNING : %s asks for camtype %d in room %d, none used", path.c_str(), r.camtype, n);
}

void ROOM_applysky(int n)
{
    if (n < 0 || n >= ROOM_MAXROOMS) return;
    const RoomRecord& r = Room[n];
    skycolour = (unsigned)r.skycolor;
    roomclouds = r.clouds;
    lightninginterval = r.LightningFreq;
    lightningcolour = (unsigned)r.LightningCol;
    for (int i = 0; i < 3; i++)
    {
        Foglight[i] = r.Foglight[i];
        Fogdark[i] = r.Fogdark[i];
        roomcampos[i] = r.campos[i];
        roomcamang[i] = r.camang[i];
    }
    FogAlpha = r.FogAlpha;
    DistanceFog = r.DistanceFog;
    Fogheight = r.Fogheight;
    Fogbase = r.Fogbase;
    Heightfoggyness = r.Heightfoggyness;
    RainType = r.RainType;
    RainIntensity = r.RainIntensity;
    roomcamtype = r.camtype;
    ROOM_savesky(n);
}

void ROOM_savesky(int n)
{
    if (n < 0 || n >= ROOM_MAXROOMS) return;
    const RoomRecord& r = Room[n];
    const std::string path = skypath(n);
    FILE* f = PSYS_openaside(path.c_str(), "wt");
    if (!f)
    {
        LOG_printf("\n WARNING : Cant write %s", path.c_str());
        return;
    }
    auto channels = [](int32_t c, int out[3])
    {
        out[0] = c >> 16;
        out[1] = (c >> 8) & 255;
        out[2] = c & 255;
    };
    int sky[3], flash[3];
    channels(r.skycolor, sky);
    channels(r.LightningCol, flash);
    fprintf(f, "skycolor %d %d %d", sky[0], sky[1], sky[2]);
    fputs(r.clouds ? "\nclouds\ton" : "\nclouds\toff", f);
    fprintf(f, "\nLightningFreq. %d", r.LightningFreq);
    fprintf(f, "\nLightningCol %d %d %d", flash[0], flash[1], flash[2]);
    fprintf(f, "\n Foglight\t%f %f %f", r.Foglight[0], r.Foglight[1], r.Foglight[2]);
    fprintf(f, "\n Fogdark\t%f %f %f", r.Fogdark[0], r.Fogdark[1], r.Fogdark[2]);
    fprintf(f, "\n FogAlpha\t\t\t%f", r.FogAlpha);
    fprintf(f, "\n DistanceFog\t\t%f", r.DistanceFog);
    fprintf(f, "\n Fogheight\t\t%f", r.Fogheight);
    fprintf(f, "\n Fogbase\t\t\t%f", r.Fogbase);
    fprintf(f, "\n Heightfoggyness\t%f", r.Heightfoggyness);
    fprintf(f, "\n RainType\t\t\t%d", r.RainType);
    fprintf(f, "\n RainIntensity\t%d", r.RainIntensity);
    // The z wave normal goes under the x wave normal's key; the reader goes by position.
    fprintf(f, "\n xwavenormal\t%f", xwavenormal);
    fprintf(f, "\n xwavenormal\t%f", zwavenormal);
    fprintf(f, "\n wavenormalstrength\t%f", wavenormalstrength);
    fprintf(f, "\n ripplesize\t%f", ripplesize);
    fprintf(f, "\n ripplestrength\t%f", ripplestrength);
    fprintf(f, "\n ripplegrow\t%f", ripplegrow);
    fprintf(f, "\n rippleshrink\t%f", rippleshrink);
    fprintf(f, "\n camtype %d", r.camtype);
    fprintf(f, "\n campos %f %f %f", r.campos[0], r.campos[1], r.campos[2]);
    fprintf(f, "\n camang %d %d %d", r.camang[1], r.camang[0], r.camang[2]);
    if (!PSYS_closeaside(f, path.c_str(), true)) LOG_printf("\n WARNING : Cant write %s", path.c_str());
}
