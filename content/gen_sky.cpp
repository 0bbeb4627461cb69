// gen_sky.cpp: every sample room's "sky.txt", in the layout the game writes: its own sky colour, a
// mild depth fog in the hall (so its picture stays detailed and still), height fog in the
// cavern, lightning only in OLDMOGALATH's gallery, clouds there and in GORIKA's hall, rain in
// OLDMOGALATH's hall, and water values that differ between the hall and the cavern (the cavern,
// read last, gives the moving reflection); OLDMOGALATH's cavern has a watching camera.
#include <string>

#include "gen.h"
#include "gen_worlds.h"

namespace
{
struct Sky
{
    int sky[3];
    const char* clouds; // the word after "clouds"
    int lightningfreq;
    int lightningcol[3];
    float foglight[3], fogdark[3];
    float fogalpha, distancefog, fogheight, fogbase, heightfoggyness;
    int raintype, rainintensity;
    float water[7]; // x wave, z wave, wave strength, ripple size, strength, grow, shrink
    int camtype;
    float campos[3];
    int camang[3]; // as written: pitch, roll, yaw
};

std::string skytext(const Sky& s)
{
    std::string t = gen_fmt("skycolor %d %d %d", s.sky[0], s.sky[1], s.sky[2]);
    t += gen_fmt("\nclouds\t%s", s.clouds);
    t += gen_fmt("\nLightningFreq. %d", s.lightningfreq);
    t += gen_fmt("\nLightningCol %d %d %d", s.lightningcol[0], s.lightningcol[1], s.lightningcol[2]);
    t += gen_fmt("\n Foglight\t%f %f %f", s.foglight[0], s.foglight[1], s.foglight[2]);
    t += gen_fmt("\n Fogdark\t%f %f %f", s.fogdark[0], s.fogdark[1], s.fogdark[2]);
    t += gen_fmt("\n FogAlpha\t\t\t%f", s.fogalpha);
    t += gen_fmt("\n DistanceFog\t\t%f", s.distancefog);
    t += gen_fmt("\n Fogheight\t\t%f", s.fogheight);
    t += gen_fmt("\n Fogbase\t\t\t%f", s.fogbase);
    t += gen_fmt("\n Heightfoggyness\t%f", s.heightfoggyness);
    t += gen_fmt("\n RainType\t\t\t%d", s.raintype);
    t += gen_fmt("\n RainIntensity\t%d", s.rainintensity);
    // The z wave normal is written under the x wave normal's key.
    t += gen_fmt("\n xwavenormal\t%f", s.water[0]);
    t += gen_fmt("\n xwavenormal\t%f", s.water[1]);
    t += gen_fmt("\n wavenormalstrength\t%f", s.water[2]);
    t += gen_fmt("\n ripplesize\t%f", s.water[3]);
    t += gen_fmt("\n ripplestrength\t%f", s.water[4]);
    t += gen_fmt("\n ripplegrow\t%f", s.water[5]);
    t += gen_fmt("\n rippleshrink\t%f", s.water[6]);
    t += gen_fmt("\n camtype %d", s.camtype);
    t += gen_fmt("\n campos %f %f %f", s.campos[0], s.campos[1], s.campos[2]);
    t += gen_fmt("\n camang %d %d %d", s.camang[0], s.camang[1], s.camang[2]);
    return t;
}

// The hall: a mild depth fog (Fogdark 0.01 takes about 40 of 255 from each channel at 500
// units), no height fog and no light fog.
Sky hall(int r, int g, int b)
{
    Sky s{};
    s.sky[0] = r;
    s.sky[1] = g;
    s.sky[2] = b;
    s.clouds = "off";
    s.fogdark[0] = s.fogdark[1] = s.fogdark[2] = 0.01f;
    s.fogalpha = 1.0f;
    s.distancefog = 10.2f;
    s.fogheight = 20.0f;
    s.heightfoggyness = 0.00001f;
    const float water[7] = {0.02f, 0.03f, 1.0f, 0.1f, 0.1f, 0.01f, 0.01f};
    for (int i = 0; i < 7; i++) s.water[i] = water[i];
    return s;
}

// A room with a light depth fog and water values of its own.
Sky plain(int r, int g, int b, float fog)
{
    Sky s = hall(r, g, b);
    s.fogdark[0] = s.fogdark[1] = s.fogdark[2] = fog;
    s.water[0] = 0.03f;
    s.water[1] = 0.04f;
    s.water[2] = 1.5f;
    return s;
}

// The cavern: depth fog with a strong height term that fills its low parts, a little light fog,
// and the wave values in effect for the level (it is read last).
Sky cavern(int r, int g, int b)
{
    Sky s = hall(r, g, b);
    s.foglight[0] = s.foglight[1] = 0.1f;
    s.foglight[2] = 0.15f;
    s.fogdark[0] = s.fogdark[1] = s.fogdark[2] = 0.04f;
    s.fogheight = 30.0f;
    s.heightfoggyness = 1.0f;
    const float water[7] = {0.08f, 0.15f, 4.0f, 0.3f, 0.5f, 0.02f, 0.03f};
    for (int i = 0; i < 7; i++) s.water[i] = water[i];
    return s;
}

void gen_sky()
{
    // Rooms: 0 hall, 1 corridor, 2 gallery, 3 cavern (see gen_world.cpp).
    Sky rooms[GEN_NWORLDS][4] = {
        {hall(60, 50, 80), plain(40, 40, 50, 0.02f), plain(30, 30, 60, 0.015f), cavern(10, 10, 20)},
        {hall(100, 160, 240), plain(150, 120, 90, 0.02f), plain(60, 110, 100, 0.015f), cavern(20, 40, 60)},
    };
    // OLDMOGALATH's gallery: lightning, and clouds written in capitals.
    Sky& gallery = rooms[0][2];
    gallery.lightningfreq = 200;
    gallery.lightningcol[0] = gallery.lightningcol[1] = 230;
    gallery.lightningcol[2] = 255;
    gallery.clouds = "ON";
    // GORIKA's hall shows clouds (its picture changes only by them); OLDMOGALATH's hall has rain.
    rooms[1][0].clouds = "on";
    rooms[0][0].rainintensity = 2;
    // OLDMOGALATH's cavern is watched from a camera high over its doorway (inside the cavern, its
    // floor level there), turning to the player character; every other room keeps the viewer's.
    Sky& watched = rooms[0][3];
    watched.camtype = 2;
    watched.campos[0] = 700.0f;
    watched.campos[1] = 330.0f;
    watched.campos[2] = 940.0f;
    for (int w = 0; w < GEN_NWORLDS; w++)
        for (int r = 0; r < 4; r++)
            gen_text(gen_fmt("data/World/%s/Rooms/room%d/sky.txt", GEN_WORLDS[w], r), skytext(rooms[w][r]));
}
} // namespace

GEN_REGISTER("35sky", gen_sky);
