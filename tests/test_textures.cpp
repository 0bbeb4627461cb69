// test_textures.cpp: bitmap files of every depth, the texture list's lookup, holders and protect
// marks, the format choice and the release of device textures before a device goes.
#include "core/settings.h"
#include "platform/bitmap.h"
#include "render/textures.h"
#include "renderfixture.h"
#include "tests/testutil.h"
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Little BMP writers for the fixtures: w x h pixels 0xRRGGBB, rows top to bottom.
struct Bmp
{
    std::vector<uint8_t> b;
    void put16(uint32_t v)
    {
        b.push_back((uint8_t)v);
        b.push_back((uint8_t)(v >> 8));
    }
    void put32(uint32_t v)
    {
        put16(v & 0xFFFF);
        put16(v >> 16);
    }
    void header(int w, int h, int bits, uint32_t compression, uint32_t palettesize)
    {
        b.clear();
        b.push_back('B');
        b.push_back('M');
        put32(0);
        put32(0);
        put32(54 + palettesize * 4);
        put32(40);
        put32((uint32_t)w);
        put32((uint32_t)h);
        put16(1);
        put16((uint32_t)bits);
        put32(compression);
        put32(0);
        put32(2835);
        put32(2835);
        put32(palettesize);
        put32(0);
    }
    void pad()
    {
        while ((b.size() - 54) % 4) b.push_back(0);
    }
    void save(const fs::path& p)
    {
        uint32_t size = (uint32_t)b.size();
        for (int i = 0; i < 4; i++) b[2 + i] = (uint8_t)(size >> (8 * i));
        std::ofstream(p, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
    }
};

const int W = 5, H = 3; // odd width: every row is padded
// Channels of 0 or 255 only, so the 16-bit file holds them exactly.
const uint32_t palette[4] = {0x000000, 0xFF0000, 0x00FFFF, 0xFFFFFF};
int indexat(int x, int y)
{
    return (x + 2 * y) % 4;
}

void writebmp(const fs::path& p, int bits, bool rle = false)
{
    Bmp f;
    if (bits == 8)
    {
        f.header(W, H, 8, rle ? 1 : 0, 4);
        for (uint32_t c : palette) f.put32(c);
        for (int y = H - 1; y >= 0; y--)
        {
            if (rle)
            {
                for (int x = 0; x < W; x++)
                {
                    f.b.push_back(1); // a run of one pixel
                    f.b.push_back((uint8_t)indexat(x, y));
                }
                f.b.push_back(0);
                f.b.push_back(0); // end of line
            }
            else
            {
                for (int x = 0; x < W; x++) f.b.push_back((uint8_t)indexat(x, y));
                while ((f.b.size() - 54 - 16) % 4) f.b.push_back(0);
            }
        }
        if (rle)
        {
            f.b.push_back(0);
            f.b.push_back(1); // end of bitmap
        }
    }
    else
    {
        f.header(W, H, bits, 0, 0);
        for (int y = H - 1; y >= 0; y--)
        {
            for (int x = 0; x < W; x++)
            {
                uint32_t c = palette[indexat(x, y)];
                if (bits == 16)
                    f.put16((((c >> 19) & 31) << 10) | (((c >> 11) & 31) << 5) | ((c >> 3) & 31));
                else
                {
                    f.b.push_back((uint8_t)c);
                    f.b.push_back((uint8_t)(c >> 8));
                    f.b.push_back((uint8_t)(c >> 16));
                    if (bits == 32) f.b.push_back(0);
                }
            }
            f.pad();
        }
    }
    f.save(p);
}

// Works in a folder of its own with a content tree: data/textures/default.bmp, a.bmp, b.bmp.
struct TextureList : ::testing::Test
{
    fs::path dir, old;
    TestDevice dev;
    void SetUp() override
    {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_r_textures_" + std::to_string(getpid()));
        fs::create_directories(dir / "data" / "textures");
        fs::current_path(dir);
        LOG_open("debug.log");
        writebmp("data/textures/default.bmp", 24);
        writebmp("data/textures/a.bmp", 24);
        writebmp("data/textures/b.bmp", 8);
        TEX_cleartexturelist();
        d3ddevice = dev.device;
        fallbacktexture = nullptr;
    }
    void TearDown() override
    {
        TEX_cleartexturelist();
        TEX_settextureformats(nullptr, 0);
        d3ddevice = nullptr;
        fallbacktexture = nullptr;
        SETTINGS_defaults();
        LOG_close();
        fs::current_path(old);
        fs::remove_all(dir);
        EXPECT_EQ(TEX_liverecords(), 0);
    }
    int usedslots()
    {
        int n = 0;
        for (auto& s : texturelist) n += s.texture != nullptr;
        return n;
    }
    std::string log()
    {
        LOG_flush();
        std::ifstream f("debug.log");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};
} // namespace

TEST(Bitmap, EveryDepthGivesTheSamePixels)
{
    fs::path dir = fs::temp_directory_path() / ("gw_r_bitmap_" + std::to_string(getpid()));
    fs::create_directories(dir);
    struct Case
    {
        const char* name;
        int bits;
        bool rle;
    } cases[] = {{"p8.bmp", 8, false},
                 {"r8.bmp", 8, true},
                 {"d16.bmp", 16, false},
                 {"d24.bmp", 24, false},
                 {"d32.bmp", 32, false}};
    for (auto& c : cases)
    {
        writebmp(dir / c.name, c.bits, c.rle);
        PBMP_Image img{};
        ASSERT_TRUE(PBMP_load((dir / c.name).c_str(), &img)) << c.name;
        ASSERT_EQ(img.width, W);
        ASSERT_EQ(img.height, H);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                EXPECT_EQ(img.pixels[y * W + x], 0xFF000000u | palette[indexat(x, y)])
                    << c.name << " " << x << "," << y;
        PBMP_free(&img);
        EXPECT_EQ(img.pixels, nullptr);
    }
    // Not a bitmap, and no file: nothing is loaded.
    std::ofstream(dir / "junk.bmp") << "BM this is not a bitmap";
    PBMP_Image img{};
    EXPECT_FALSE(PBMP_load((dir / "junk.bmp").c_str(), &img));
    EXPECT_FALSE(PBMP_load((dir / "none.bmp").c_str(), &img));
    EXPECT_EQ(img.pixels, nullptr);
    fs::remove_all(dir);
}

// Headers that would make the loader size a huge surface, or read past the file, are refused
// before any pixel is read, and at once.
TEST(Bitmap, ImplausibleHeadersAreRefusedAtOnce)
{
    fs::path dir = fs::temp_directory_path() / ("gw_r_bitmaphdr_" + std::to_string(getpid()));
    fs::create_directories(dir);
    writebmp(dir / "good.bmp", 24);
    const std::string good = testutil::readfile(dir / "good.bmp");
    auto with32 = [&](size_t at, uint32_t v)
    {
        std::string b = good;
        for (int i = 0; i < 4; i++) b[at + i] = (char)(v >> (8 * i));
        return b;
    };
    auto with16 = [&](size_t at, uint16_t v)
    {
        std::string b = good;
        b[at] = (char)(v & 0xFF);
        b[at + 1] = (char)(v >> 8);
        return b;
    };
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"height 2^31", with32(22, 0x80000000u)},
        {"height 2^31 - 1", with32(22, 0x7FFFFFFFu)},
        {"width beyond 8192", with32(18, 9000)},
        {"top-down height beyond 8192", with32(22, (uint32_t)-9000)},
        {"zero width", with32(18, 0)},
        {"pixel offset past the file", with32(10, 100000)},
        {"pixel array longer than the file", good.substr(0, good.size() - 8)},
        {"no info header", good.substr(0, 20)},
        {"8 bits a pixel over 24-bit pixels", with16(28, 8)},
    };
    for (const Case& c : cases)
    {
        std::ofstream(dir / "bad.bmp", std::ios::binary) << c.bytes;
        PBMP_Image img{};
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(PBMP_load((dir / "bad.bmp").c_str(), &img)) << c.what;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0.5)
            << c.what;
        EXPECT_EQ(img.pixels, nullptr) << c.what;
    }
    fs::remove_all(dir);
}

TEST_F(TextureList, LookupTable)
{
    char a[TEX_NAMELEN] = "data\\textures\\a.bmp";
    char acase[TEX_NAMELEN] = "DATA\\Textures\\A.BMP";
    TextureRecord* t1 = TEX_gettexture(a, 0);
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(t1->texture, nullptr);
    EXPECT_EQ(TEX_gettexture(a, 0), t1); // repeat: same record, one slot
    EXPECT_EQ(TEX_gettexture(acase, 0), t1);
    EXPECT_EQ(usedslots(), 1);
    EXPECT_EQ(t1->holders, 3);

    TextureRecord* forced = TEX_gettexture(a, 1); // force: a record and a slot of its own
    EXPECT_NE(forced, t1);
    EXPECT_EQ(usedslots(), 2);
    EXPECT_EQ(forced->slot, 1);

    // Missing: the default texture, shared, and the caller's name now reads as the default.
    char missing[TEX_NAMELEN] = "data\\textures\\nothere.bmp";
    char missing2[TEX_NAMELEN] = "data\\textures\\gone.bmp";
    TextureRecord* d = TEX_gettexture(missing, 0);
    EXPECT_STREQ(missing, "data\\textures\\default.bmp");
    TextureRecord* d2 = TEX_gettexture(missing2, 1); // the default is looked up even with force
    TextureRecord* d3 = TEX_gettexture("data\\textures\\gone.bmp", 0);
    EXPECT_EQ(d2, d);
    EXPECT_EQ(d3, d);
    EXPECT_EQ(usedslots(), 3);

    // Reuse after delete: the file is loaded again into the first free slot.
    TEX_deletetexture(forced);
    TextureRecord* holders[3] = {t1, t1, t1};
    for (auto& h : holders) TEX_deletetexture(h);
    EXPECT_EQ(texturelist[0].texture, nullptr);
    TextureRecord* again = TEX_gettexture(a, 0);
    EXPECT_EQ(again->slot, 0);
    EXPECT_NE(again->texture, nullptr);

    // A name longer than its slot is cut before the look-up too, so it finds its texture again.
    std::string longname = "data\\textures\\" + std::string(60, 'x') + ".bmp";
    writebmp(longname.substr(0, 63).replace(4, 1, "/").replace(13, 1, "/"), 24);
    TextureRecord* l1 = TEX_gettexture(longname.c_str(), 0);
    TextureRecord* l2 = TEX_gettexture(longname.c_str(), 0);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(std::strlen(texturelist[l1->slot].name), 63u);
    EXPECT_EQ(usedslots(), 3);

    // With the default file gone as well, a missing texture gives the fallback texture.
    fs::remove("data/textures/default.bmp");
    TEX_deletetexture(d);
    TEX_deletetexture(d2);
    TEX_deletetexture(d3);
    EXPECT_EQ(texturelist[2].texture, nullptr);
    fallbacktexture = again;
    EXPECT_EQ(TEX_gettexture("data\\textures\\nothere.bmp", 0), again);
}

// With the missing-file warnings on, a texture that is missing, or empty, and so drawn as the
// default is named once, however often it is asked for; with them off nothing is logged.
TEST_F(TextureList, MissingAndEmptyTexturesAreNamedOnceWithTheWarningsOn)
{
    std::ofstream("data/textures/blank.bmp", std::ios::binary).close();
    std::ofstream("data/textures/blankquiet.bmp", std::ios::binary).close();
    missingfilewarnings = 1;
    for (int i = 0; i < 3; i++)
    {
        TextureRecord* a = TEX_gettexture("data\\textures\\notthere.bmp", 0);
        TextureRecord* b = TEX_gettexture("data\\textures\\blank.bmp", 1);
        TEX_deletetexture(a);
        TEX_deletetexture(b);
    }
    missingfilewarnings = 0;
    TextureRecord* q1 = TEX_gettexture("data\\textures\\quietlygone.bmp", 0);
    TextureRecord* q2 = TEX_gettexture("data\\textures\\blankquiet.bmp", 1);
    TEX_deletetexture(q1);
    TEX_deletetexture(q2);
    const std::string l = log();
    for (const char* name : {"data\\textures\\notthere.bmp", "data\\textures\\blank.bmp"})
    {
        const size_t at = l.find(std::string("WARNING : file '") + name + "'");
        ASSERT_NE(at, std::string::npos) << name << l;
        EXPECT_EQ(l.find(std::string("'") + name + "'", at + 20), std::string::npos) << "named once: " << l;
    }
    EXPECT_EQ(l.find("quietlygone"), std::string::npos) << l;
    EXPECT_EQ(l.find("blankquiet"), std::string::npos) << l;
}

TEST_F(TextureList, FullListReturnsTexturesUnlisted)
{
    std::vector<TextureRecord*> held;
    for (int i = 0; i < MAXTEXTURES; i++) held.push_back(TEX_gettexture("data\\textures\\b.bmp", 1));
    EXPECT_EQ(usedslots(), MAXTEXTURES);
    TextureRecord* extra = TEX_gettexture("data\\textures\\a.bmp", 0); // the 501st
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->slot, -1);
    EXPECT_NE(extra->texture, nullptr);
    TextureRecord* extra2 = TEX_gettexture("data\\textures\\a.bmp", 0); // cannot be found by name
    EXPECT_NE(extra2, extra);
    EXPECT_EQ(TEX_liverecords(), MAXTEXTURES + 2);
    // Its holder still gives it back, and the device goes with everything made for it.
    TEX_deletetexture(extra2);
    EXPECT_EQ(TEX_liverecords(), MAXTEXTURES + 1);
    TEX_releasedevicetextures(dev.device);
    EXPECT_EQ(extra->texture, nullptr);
    EXPECT_EQ(PDEV_livetextures(), 0);
    for (auto& h : held) TEX_deletetexture(h);
    TEX_deletetexture(extra);
    EXPECT_EQ(TEX_liverecords(), 0);
}

TEST_F(TextureList, ARebuiltDeviceGetsFreshTextures)
{
    // A holder that did not give its texture back before the device went (a menu image, say).
    TextureRecord* kept = TEX_gettexture("data\\textures\\a.bmp", 0);
    TEX_releasedevicetextures(dev.device);
    EXPECT_EQ(kept->texture, nullptr);
    EXPECT_EQ(usedslots(), 0);
    {
        TestDevice rebuilt;
        d3ddevice = rebuilt.device;
        // A look-up after the rebuild makes the texture for the new device, not the dead record.
        TextureRecord* fresh = TEX_gettexture("data\\textures\\A.BMP", 0);
        ASSERT_NE(fresh, kept);
        EXPECT_NE(fresh->texture, nullptr);
        EXPECT_EQ(fresh->device, rebuilt.device);
        // The old holder loading again takes the fresh texture and gives back the dead record.
        TEX_holdtexture(kept, "data\\textures\\a.bmp");
        EXPECT_EQ(kept, fresh);
        EXPECT_EQ(TEX_liverecords(), 1);
        TEX_deletetexture(kept);
        TEX_deletetexture(fresh);
        EXPECT_EQ(PDEV_livetextures(), 0);
    }
    d3ddevice = dev.device;
}

TEST_F(TextureList, SharedTextureIsReleasedWithItsLastHolder)
{
    // A room and a creature type hold the same bitmap; a panel image and a room hold the default.
    TextureRecord* room = TEX_gettexture("data\\textures\\a.bmp", 0);
    TextureRecord* creature = TEX_gettexture("data\\textures\\A.bmp", 0);
    char roommissing[TEX_NAMELEN] = "data\\textures\\nothere.bmp";
    TextureRecord* roomdefault = TEX_gettexture(roommissing, 0);
    TextureRecord* panel = TEX_gettexture("data\\textures\\default.bmp", 0);
    ASSERT_EQ(room, creature);
    ASSERT_EQ(roomdefault, panel);
    TextureRecord* shared = room;

    // The room goes out of sight: its release counts once, however often it is repeated.
    for (int refresh = 0; refresh < 3; refresh++)
    {
        TEX_deletetexture(room);
        TEX_deletetexture(roomdefault);
    }
    EXPECT_EQ(room, nullptr);
    EXPECT_NE(creature->texture, nullptr);
    EXPECT_NE(panel->texture, nullptr);
    EXPECT_EQ(shared->holders, 1);

    // Asking again through the same holder does not count twice.
    TextureRecord* visible = nullptr;
    for (int frame = 0; frame < 3; frame++) TEX_holdtexture(visible, "data\\textures\\a.bmp");
    EXPECT_EQ(visible, creature);
    EXPECT_EQ(shared->holders, 2);
    char stillmissing[TEX_NAMELEN] = "data\\textures\\nothere.bmp";
    TextureRecord* visibledefault = nullptr;
    for (int frame = 0; frame < 3; frame++) TEX_holdtexture(visibledefault, stillmissing);
    EXPECT_EQ(visibledefault, panel);
    EXPECT_EQ(panel->holders, 2);

    TEX_deletetexture(visible);
    TEX_deletetexture(creature);
    EXPECT_EQ(shared->texture, nullptr);
    TEX_deletetexture(visibledefault);
    TEX_deletetexture(panel);
    EXPECT_EQ(usedslots(), 0);
    EXPECT_EQ(PDEV_livetextures(), 0);
}

TEST_F(TextureList, StaleDeleteNeverHitsANewerTexture)
{
    TextureRecord* entry = TEX_gettexture("data\\textures\\a.bmp", 0);
    const TextureRecord* released = entry;
    TextureRecord* copy = entry;
    TEX_deletetexture(entry);
    // A delete through a copy of the released pointer does nothing to what is loaded next.
    TextureRecord* newer = TEX_gettexture("data\\textures\\b.bmp", 0);
    TEX_deletetexture(copy);
    EXPECT_EQ(copy, nullptr);
    EXPECT_NE(newer->texture, nullptr);
    EXPECT_EQ(newer->holders, 1);
    // Cycle until a newer texture takes the released record: the cleared entries, deleted again
    // (as the refresh and the end of play do), still give nothing back.
    TextureRecord* reused = nullptr;
    for (int i = 0; i < 2 * MAXTEXTURERECORDS && !reused; i++)
    {
        TextureRecord* t = TEX_gettexture("data\\textures\\a.bmp", 0);
        if (t == released)
            reused = t;
        else
            TEX_deletetexture(t);
    }
    ASSERT_NE(reused, nullptr);
    TEX_deletetexture(entry);
    TEX_deletetexture(copy);
    EXPECT_NE(reused->texture, nullptr);
    EXPECT_EQ(reused->holders, 1);
    TEX_deletetexture(reused);
    TEX_deletetexture(newer);
}

TEST_F(TextureList, ProtectMarks)
{
    TextureRecord* room = TEX_gettexture("data\\textures\\a.bmp", 0);
    TextureRecord* other = TEX_gettexture("data\\textures\\a.bmp", 0);
    TEX_protecttexture("DATA\\TEXTURES\\A.BMP");
    EXPECT_EQ(texturelist[room->slot].protect, 1);
    TEX_deleteunprotectedtexture(room);
    EXPECT_NE(room, nullptr); // kept by its holder
    EXPECT_EQ(room->holders, 2);
    TEX_clearprotectmarks();
    TEX_deleteunprotectedtexture(room);
    EXPECT_EQ(room, nullptr);
    TEX_deletetexture(other);
    texturetrace = 1;
    TEX_protecttexture("data\\textures\\a.bmp");
    EXPECT_NE(log().find("WARNING ************ Couldn't mark texture data\\textures\\a.bmp"),
              std::string::npos);
}

TEST_F(TextureList, FormatChoice)
{
    // Our device makes plain 16-bit textures holding the bitmap's pixels.
    TextureRecord* t = TEX_gettexture("data\\textures\\b.bmp", 0);
    int w, h;
    PDEV_TextureFormat fmt;
    PDEV_texturesize(t->texture, &w, &h, &fmt);
    EXPECT_EQ(fmt, PDEV_TEX_RGB565);
    void* px;
    int pitch;
    ASSERT_EQ(PDEV_locktexture(t->texture, &px, &pitch), PDEV_OK);
    EXPECT_EQ(((uint16_t*)px)[1], 0xF800);                     // red
    EXPECT_EQ(((uint16_t*)((uint8_t*)px + pitch))[0], 0x07FF); // cyan
    PDEV_unlocktexture(t->texture);
    TEX_deletetexture(t);

    // Without a plain 16-bit format the 32-bit one is taken.
    const TexFormat only32[] = {
        {16, 1, 1, 0, 0, 0, 0, {0x7C00, 0x03E0, 0x001F, 0x8000}, PDEV_TEX_RGB565}, // has alpha
        {16, 0, 0, 0, 1, 0, 0, {0xFF, 0, 0, 0}, PDEV_TEX_RGB565},                  // luminance
        {32, 0, 1, 0, 0, 0, 0, {0xFF0000, 0xFF00, 0xFF, 0}, PDEV_TEX_ARGB8888},
    };
    TEX_settextureformats(only32, 3);
    t = TEX_gettexture("data\\textures\\a.bmp", 0);
    PDEV_texturesize(t->texture, &w, &h, &fmt);
    EXPECT_EQ(fmt, PDEV_TEX_ARGB8888);
    TEX_deletetexture(t);
    std::string l = log();
    EXPECT_NE(l.find("blob"), std::string::npos);
    EXPECT_NE(l.find("blob3"), std::string::npos);

    // No usable format: every texture is the fallback texture, and nothing is listed.
    TEX_settextureformats(nullptr, 0);
    TextureRecord* fb = TEX_gettexture("data\\textures\\b.bmp", 0);
    TEX_settextureformats(only32, 2);
    fallbacktexture = fb;
    TextureRecord* got = TEX_gettexture("data\\textures\\a.bmp", 0);
    EXPECT_EQ(got, fb);
    EXPECT_EQ(usedslots(), 1);
    TEX_deletetexture(got);
    TEX_deletetexture(fb);
    fallbacktexture = nullptr;

    // A record without device, or none at all, is refused.
    EXPECT_EQ(ChooseTexture(nullptr), TEX_E_INVALIDARG);
    TextureRecord* r = nullptr;
    ASSERT_EQ(TEX_loadbitmaprecord("data\\textures\\a.bmp", &r), TEX_S_OK);
    EXPECT_EQ(ChooseTexture(r), TEX_E_INVALIDARG);
    EXPECT_EQ(TEX_loadbitmaprecord("data\\textures\\none.bmp", &r), TEX_E_FAIL);
    EXPECT_EQ(r, nullptr);
}
