// gen_panel.cpp: the pictures of the menu screens and the in-game panel: the background tile sets
// (each cut from one 640 x 512 picture of its own hue), the resource screen's images, the panel's
// bars, filters, sparkles and plain colours, the lens-flare bitmaps with each sample world's
// "LFlares.txt", and the bar masks the sparkles read. Flat colours and simple shapes in mid and
// dark tones, so white text reads on them and the files stay small.
#include <cstdint>
#include <vector>

#include "gen.h"
#include "gen_worlds.h"

namespace
{
uint32_t rgb(int r, int g, int b)
{
    return (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
}

std::vector<uint32_t> flat(int w, int h, uint32_t c)
{
    return std::vector<uint32_t>((size_t)(w * h), c);
}

// One background set: a picture of 640 x 512 in the set's hue, brighter to the right and down,
// with diagonal bands, so that every tile of the set differs from the others; cut into 5 x 4
// tiles of 128 x 128 named pattern with first, first + 1, ...
// The picture of a set, before it is cut.
std::vector<uint32_t> backgroundpicture(int r, int g, int b)
{
    std::vector<uint32_t> px(640 * 512);
    for (int Y = 0; Y < 512; Y++)
        for (int X = 0; X < 640; X++)
        {
            const float f = (0.30f + 0.45f * (float)X / 640.0f + 0.25f * (float)Y / 512.0f) *
                            (((X + 2 * Y) / 48) % 2 ? 1.0f : 0.8f);
            px[(size_t)(Y * 640 + X)] = rgb((int)((float)r * f), (int)((float)g * f), (int)((float)b * f));
        }
    return px;
}

// Cuts a 640 x 512 picture into the set's 5 x 4 tiles.
void cut(const char* pattern, int first, const std::vector<uint32_t>& picture)
{
    for (int k = 0; k < 20; k++)
    {
        const int tx = (k % 5) * 128, ty = (k / 5) * 128;
        std::vector<uint32_t> px(128 * 128);
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 128; x++)
                px[(size_t)(y * 128 + x)] = picture[(size_t)((ty + y) * 640 + tx + x)];
        gen_bmp24(gen_fmt(pattern, k + first), 128, 128, px);
    }
}

void backgroundset(const char* pattern, int first, int r, int g, int b)
{
    cut(pattern, first, backgroundpicture(r, g, b));
}

// A picture of a set's hue with lines of text in the sample font, each with a dark shadow so
// that it stands out of the bands. The screen shows the 512 rows in its 480.
struct TextLine
{
    int top, height;
    const char* text;
    uint32_t colour;
};

std::vector<uint32_t> textpicture(int r, int g, int b, const std::vector<TextLine>& lines, uint32_t shadow)
{
    std::vector<uint32_t> px = backgroundpicture(r, g, b);
    for (const TextLine& l : lines)
    {
        gen_drawtext(px, 640, 512, 324, l.top + 4, l.height, l.text, shadow);
        gen_drawtext(px, 640, 512, 320, l.top, l.height, l.text, l.colour);
    }
    return px;
}

// The title screen's picture: the game's name and what to press.
void titleset()
{
    cut("data/panel/Backgrounds/t%d.bmp", 1,
        textpicture(50, 170, 50,
                    {{150, 96, "GRIMWARD", rgb(250, 235, 170)}, {330, 28, "PRESS ENTER", rgb(255, 255, 255)}},
                    rgb(10, 30, 10)));
}

// The game-over screen's picture (shown when the player's character dies): what happened, and the
// key that ends the level and leads back to the START screen.
void gameoverset()
{
    cut("data/panel/Backgrounds/gameover%d.bmp", 1,
        textpicture(130, 40, 170,
                    {{120, 80, "GAME OVER", rgb(250, 235, 170)},
                     {240, 32, "TOVAN HAS FALLEN", rgb(250, 235, 170)},
                     {330, 28, "PRESS ENTER", rgb(255, 255, 255)}},
                    rgb(30, 10, 40)));
}

// A bar segment image: `band` rows from `top` in colour c, the rest in `outside`.
std::vector<uint32_t> band(int size, int top, int rows, uint32_t c, uint32_t outside)
{
    std::vector<uint32_t> px = flat(size, size, outside);
    for (int y = top; y < top + rows && y < size; y++)
        for (int x = 0; x < size; x++) px[(size_t)(y * size + x)] = c;
    return px;
}

// A bar mask of `rows` rows of `width` bytes, 255 in rows first to last, 0 elsewhere.
std::vector<uint8_t> barmask(int width, int rows, int first, int last)
{
    std::vector<uint8_t> m((size_t)(width * rows), 0);
    for (int y = first; y <= last && y < rows; y++)
        for (int x = 0; x < width; x++) m[(size_t)(y * width + x)] = 255;
    return m;
}

// A disc (ring when inner > 0) of colour c on black, `size` square.
std::vector<uint32_t> disc(int size, float inner, uint32_t c)
{
    std::vector<uint32_t> px = flat(size, size, 0);
    const float h = (float)size / 2.0f;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
        {
            const float dx = (float)x + 0.5f - h, dy = (float)y + 0.5f - h;
            const float d = (dx * dx + dy * dy) / (h * h);
            if (d <= 1.0f && d >= inner * inner) px[(size_t)(y * size + x)] = c;
        }
    return px;
}

void backgrounds()
{
    backgroundset("data/panel/Backgrounds/rd%d.bmp", 0, 190, 40, 40);
    backgroundset("data/panel/Backgrounds/b%d.bmp", 1, 40, 70, 190);
    backgroundset("data/panel/Backgrounds/c%d.bmp", 1, 30, 170, 160);
    backgroundset("data/panel/Backgrounds/o%d.bmp", 1, 190, 120, 30);
    gameoverset();
    titleset();
    backgroundset("data/panel/Backgrounds/OLDMOGALATH%d.bmp", 1, 150, 150, 60);
    backgroundset("data/panel/Backgrounds/GORIKA%d.bmp", 1, 90, 100, 130);
}

void resourceimages()
{
    gen_bmp24("data/panel/images/red.bmp", 8, 8, flat(8, 8, rgb(180, 30, 30)));
    for (int frame = 1; frame <= 8; frame++)
        for (int tab = 1; tab <= 4; tab++)
            gen_bmp24(gen_fmt("data/panel/images/a_%d_%d.bmp", frame, tab), 64, 64,
                      band(64, 64 - 8 * frame, 8 * frame, rgb(60 + 30 * tab, 60, 120), rgb(30, 30, 40)));
    for (int k = 0; k <= 6; k++)
        gen_bmp24(gen_fmt("data/panel/images/rpan%d.bmp", k), 64, 64, flat(64, 64, rgb(40 + 10 * k, 40, 60)));
    gen_bmp24("data/panel/images/inone.bmp", 32, 32, flat(32, 32, rgb(50, 50, 50)));
    gen_bmp24("data/panel/images/s_0.bmp", 32, 32, disc(32, 0.0f, rgb(60, 60, 160)));
    gen_bmp24("data/panel/images/s_3.bmp", 32, 32, disc(32, 0.0f, rgb(160, 160, 60)));
    gen_bmp24("data/panel/images/o_key.bmp", 32, 32, disc(32, 0.5f, rgb(120, 90, 40)));
    gen_bmp24("data/panel/images/o_keyh.bmp", 32, 32, disc(32, 0.5f, rgb(200, 160, 60)));
    for (int set = 1; set <= 2; set++)
        for (int k = 1; k <= 8; k++)
            gen_bmp24(gen_fmt("data/panel/images/mask1_%d_%d.bmp", set, k), 64, 64,
                      set == 1 ? band(64, 0, 8, rgb(90, 90, 90), rgb(255, 255, 255))
                               : band(64, 0, 8, rgb(120, 100, 60), 0));
    gen_bmp24("data/panel/panel/rbar.bmp", 256, 256, flat(256, 256, rgb(70, 30, 30)));
    gen_bmp24("data/textures/memory.bmp", 64, 64, flat(64, 64, rgb(128, 0, 128)));
}

// The panel: energy bars along the top edge (rows 16 to 39 of a big segment, 8 to 19 of a small
// one), the health bar below them (rows 48 to 63, or 24 to 31), as masks that darken what lies
// behind and colour images that add.
void panel()
{
    const uint32_t white = rgb(255, 255, 255), shade = rgb(70, 70, 70);
    for (int i = 1; i <= 5; i++)
    {
        gen_bmp24(gen_fmt("data/Panel/bardm%d.bmp", i), 128, 128, band(128, 16, 24, shade, white));
        gen_bmp24(gen_fmt("data/Panel/baram%d.bmp", i), 128, 128, band(128, 16, 24, shade, white));
        gen_bmp24(gen_fmt("data/Panel/bard%d.bmp", i), 128, 128, band(128, 16, 24, rgb(50, 35, 20), 0));
        gen_bmp24(gen_fmt("data/Panel/bara%d.bmp", i), 128, 128,
                  band(128, 16, 24, rgb(180, 140, 30 + 10 * i), 0));
        gen_bmp24(gen_fmt("data/Panel/NRG%d.bmp", i), 128, 128, band(128, 48, 16, rgb(170, 30, 30), 0));
    }
    for (int i = 1; i <= 6; i++)
    {
        gen_bmp24(gen_fmt("data/Panel/Panel/barm%d.bmp", i), 64, 64, band(64, 8, 12, shade, white));
        gen_bmp24(gen_fmt("data/Panel/Panel/bard%d.bmp", i), 64, 64, band(64, 8, 12, rgb(50, 35, 20), 0));
        gen_bmp24(gen_fmt("data/Panel/Panel/bara%d.bmp", i), 64, 64,
                  band(64, 8, 12, rgb(180, 140, 30 + 10 * i), 0));
        gen_bmp24(gen_fmt("data/Panel/Panel/NRG%d.bmp", i), 64, 64, band(64, 24, 8, rgb(170, 30, 30), 0));
    }
    // Bar masks in the rows the sparkles read: 160-byte rows of 4 pixels for the big panel's bars
    // (the health mask serves the small panel too, at 2 pixels a row), 96-byte rows for the small
    // panel's energy bar.
    gen_bytes("data/panel/smaskbar.raw", barmask(160, 32, 4, 9));      // 5,120 bytes
    gen_bytes("data/panel/smasknrg.raw", barmask(160, 32, 12, 15));    // 5,120 bytes
    gen_bytes("data/panel/panel/smaskbar.raw", barmask(96, 16, 2, 4)); // 1,536 bytes

    const char* const filters[5] = {"YEL", "RED", "GRA", "GRE", "BLU"};
    const uint32_t tints[5] = {rgb(255, 255, 128), rgb(255, 120, 120), rgb(160, 160, 160), rgb(120, 255, 120),
                               rgb(120, 120, 255)};
    for (int i = 0; i < 5; i++)
        gen_bmp24(gen_fmt("data/Panel/%sFILTER.bmp", filters[i]), 32, 32, flat(32, 32, tints[i]));
    for (int s = 1; s <= 32; s++)
    {
        const int v = 255 - 7 * (s - 1);
        gen_bmp24(gen_fmt("data/Panel/Sparkles/s%d.bmp", s), 8, 8, disc(8, 0.0f, rgb(v, v, v / 2)));
    }
    gen_bmp24("data/Panel/panel/spikem.bmp", 32, 32, flat(32, 32, rgb(255, 255, 255)));
    gen_bmp24("data/Panel/panel/spike.bmp", 32, 32, disc(32, 0.0f, rgb(120, 120, 120)));
    gen_bmp24("data/Panel/black.bmp", 8, 8, flat(8, 8, 0));
    gen_bmp24("data/Panel/white.bmp", 8, 8, flat(8, 8, rgb(255, 255, 255)));
    gen_bmp24("data/Panel/red.bmp", 8, 8, flat(8, 8, rgb(255, 0, 0)));
}

// Two flare textures and two sets in every sample world.
void lensflares()
{
    gen_bmp24("data/Panel/LensFlares/flare1.bmp", 32, 32, disc(32, 0.0f, rgb(200, 180, 120)));
    gen_bmp24("data/Panel/LensFlares/ring1.bmp", 32, 32, disc(32, 0.7f, rgb(120, 140, 200)));
    for (int w = 0; w < GEN_NWORLDS; w++)
        gen_text(gen_fmt("data/World/%s/LFlares.txt", GEN_WORLDS[w]), "FlareTextures 2\n"
                                                                      "FlareSets 2\n"
                                                                      "* 1 flare1\n"
                                                                      "* 2 ring1\n"
                                                                      "* glow 3\n"
                                                                      "* 1 1 0 200 180 120 48\n"
                                                                      "* 2 2 100 120 120 200 32\n"
                                                                      "* 3 1 200 100 200 100 24\n"
                                                                      "* halo 2\n"
                                                                      "* 1 2 50 200 100 100 40\n"
                                                                      "* 2 1 150 100 200 100 20\n");
}

void gen_panel()
{
    backgrounds();
    resourceimages();
    panel();
    lensflares();
}
} // namespace

GEN_REGISTER("61panel", gen_panel);
