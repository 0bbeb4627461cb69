// gen_main.cpp: contentgen, the sample content generator. Usage: contentgen OUTDIR.
#include "gen.h"

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace
{
// Root that gen_folded puts before each relative path; main sets it from the command line and
// gen_setroot can move it for later writes.
fs::path out_root;

// The map is a local static so that it is built on first use, even when a GenRegistrar in another
// source file runs before this file's own globals are set up. Its sorted keys fix the run order:
// "40lights" runs before "50level", and that before "61panel".
std::map<std::string, GenFn>& registry()
{
    static std::map<std::string, GenFn> r;
    return r;
}

// Low byte first, whatever the host's byte order: 0x1234 becomes 34 12.
void put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(v & 255);
    b.push_back((v >> 8) & 255);
}
void put32(std::vector<uint8_t>& b, uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// Pixel data starts after 54 header bytes and 4 bytes per palette entry, so at 1078 with 256
// colours. A positive height means the bottom row is stored first, which is why the writers below
// count y down.
std::vector<uint8_t> bmp_header(int w, int h, int bpp, uint32_t datasize, uint32_t palcount,
                                uint32_t compression)
{
    std::vector<uint8_t> b;
    uint32_t offset = 14 + 40 + palcount * 4;
    b.push_back('B');
    b.push_back('M');
    put32(b, offset + datasize);
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, (uint32_t)w);
    put32(b, (uint32_t)h);
    put16(b, 1);
    put16(b, (uint32_t)bpp);
    put32(b, compression);
    put32(b, datasize);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, palcount);
    put32(b, 0);
    return b;
}
} // namespace

void gen_setroot(const std::string& root)
{
    out_root = root;
}

GenRegistrar::GenRegistrar(const char* name, GenFn fn)
{
    // A name registered twice keeps only the later function.
    registry()[name] = fn;
}

std::string gen_fmt(const char* fmt, ...)
{
    va_list ap, ap2;
    va_start(ap, fmt);
    // The measuring pass uses up ap, so the writing pass needs its own copy.
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    // A formatting error gives a negative length, which becomes an empty string here.
    std::string s((size_t)std::max(n, 0), '\0');
    std::vsnprintf(s.data(), s.size() + 1, fmt, ap2);
    va_end(ap2);
    return s;
}

// The game finds its files whatever the case of their names, so two generators writing
// "data/cObjects/..." and "data/cobjects/..." mean one folder: each folder of a path is the one
// already made with that name in any case.
fs::path gen_folded(const std::string& relpath)
{
    fs::path p = out_root;
    const fs::path rel(relpath);
    for (auto it = rel.begin(); it != rel.end(); ++it)
    {
        fs::path part = *it;
        // The last part, the file name, keeps its spelling. The is_directory test matters because
        // iterating a folder that does not exist yet would throw; such a part is taken as written.
        if (std::next(it) != rel.end() && fs::is_directory(p))
            for (const fs::directory_entry& e : fs::directory_iterator(p))
                if (e.is_directory() && strcasecmp(e.path().filename().c_str(), part.c_str()) == 0)
                {
                    part = e.path().filename();
                    break;
                }
        p /= part;
    }
    return p;
}

void gen_bytes(const std::string& relpath, const std::vector<uint8_t>& bytes)
{
    fs::path p = gen_folded(relpath);
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    // A failed open ends up here too, since writing to an unopened stream also sets its error
    // state.
    if (!f)
    {
        std::fprintf(stderr, "contentgen: cannot write %s\n", p.string().c_str());
        std::exit(1);
    }
}

void gen_text(const std::string& relpath, const std::string& text)
{
    gen_bytes(relpath, std::vector<uint8_t>(text.begin(), text.end()));
}

void gen_bmp24(const std::string& relpath, int w, int h, const std::vector<uint32_t>& rgb)
{
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16.
    int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> b = bmp_header(w, h, 24, (uint32_t)(stride * h), 0, 0);
    for (int y = h - 1; y >= 0; y--)
    {
        for (int x = 0; x < w; x++)
        {
            uint32_t c = rgb[(size_t)(y * w + x)];
            // Colours are 0xRRGGBB, and the file wants blue first.
            b.push_back(c & 255);
            b.push_back((c >> 8) & 255);
            b.push_back((c >> 16) & 255);
        }
        for (int p = w * 3; p < stride; p++) b.push_back(0);
    }
    gen_bytes(relpath, b);
}

void gen_bmp8(const std::string& relpath, int w, int h, const std::vector<uint8_t>& index,
              const std::vector<uint32_t>& palette, bool rle)
{
    std::vector<uint8_t> data;
    if (!rle)
    {
        int stride = (w + 3) & ~3;
        for (int y = h - 1; y >= 0; y--)
        {
            for (int x = 0; x < w; x++) data.push_back(index[(size_t)(y * w + x)]);
            for (int p = w; p < stride; p++) data.push_back(0);
        }
    }
    else
    {
        for (int y = h - 1; y >= 0; y--)
        {
            int x = 0;
            while (x < w)
            {
                uint8_t v = index[(size_t)(y * w + x)];
                int run = 1;
                while (x + run < w && run < 255 && index[(size_t)(y * w + x + run)] == v) run++;
                // Each pair is a count and an index; 300 equal pixels become 255 and 45. The count
                // is at least 1, because a zero there introduces an escape such as the row end
                // below.
                data.push_back((uint8_t)run);
                data.push_back(v);
                x += run;
            }
            data.push_back(0);
            data.push_back(y == 0 ? 1 : 0); // end of line, or end of bitmap
        }
    }
    // Built after the pixels because the header holds their size, which for run-length data is
    // known only once encoded.
    std::vector<uint8_t> b =
        bmp_header(w, h, 8, (uint32_t)data.size(), (uint32_t)palette.size(), rle ? 1 : 0);
    for (uint32_t c : palette)
    {
        b.push_back(c & 255);
        b.push_back((c >> 8) & 255);
        b.push_back((c >> 16) & 255);
        b.push_back(0);
    }
    b.insert(b.end(), data.begin(), data.end());
    gen_bytes(relpath, b);
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: contentgen OUTDIR\n");
        return 2;
    }
    std::setlocale(LC_ALL, "C");
    out_root = argv[1];
    // A tree made by an earlier build is replaced whole, so no cache derived from older sources
    // (the game trusts a precalculated file whenever it exists) survives a change of the sources.
    std::error_code ec;
    // Only a folder holding ".stamp" is wiped; another existing folder is kept and written into.
    if (fs::exists(out_root / ".stamp", ec)) fs::remove_all(out_root, ec);
    fs::create_directories(out_root);
    for (auto& [name, fn] : registry()) fn();
    fs::path root = out_root.lexically_normal();
    // A trailing slash leaves an empty file name: "build/content/" must become "build/content" for
    // the sibling folders to land in "build".
    if (!root.has_filename()) root = root.parent_path();
    // The demo's flat tree goes beside the game's, replaced whole as the game's is.
    fs::path demo = root.parent_path() / "democontent";
    fs::remove_all(demo, ec);
    gen_demo(demo.string());
    gen_exports((root.parent_path() / "convert").string());
    return 0;
}
