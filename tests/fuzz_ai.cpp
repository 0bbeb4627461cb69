// fuzz_ai.cpp: arbitrary bytes through the AI script compiler (as a script text) and through the
// image check (as a ".dat"), and every mode of each accepted image run on a crafted creature.
//   fuzz_ai <corpus folder>              replays the corpus and the built-in over-limit and
//                                        hostile cases once (run by the tests)
//   fuzz_ai <corpus folder> <seconds>    mutates them for that long (make fuzz)
// Faults show as sanitizer reports in the sanitizer build; the program ends with 0 otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "game/aiscript.h"
#include "game/levelinit.h"

namespace fs = std::filesystem;

namespace
{
// Feeds each input to the AI code twice, as script text through a file at this path and as raw
// image bytes, and passes whatever is accepted to runimage. That function puts the image in script
// slot 2 and drives creature 2 through its modes in a small fixed world. main has to set this
// path, open the log and build the world before the first input. It then replays the corpus and
// the built-in cases, and with a time given keeps running mutated copies of them.
std::string scriptpath;
TriggerRecord trig[4];
// One input can add two to accepted, once as text and once as bytes; runs grows by three for each
// mode of an accepted image.
long accepted = 0, runs = 0;

void setupworld()
{
    MATHS_buildsintable();
    noofcreaturestatics = 3;
    for (int t = 1; t <= 3; t++)
    {
        // Types 1 to 3 each get their own allegiance and intelligence, so the three creatures
        // placed later belong to different sides.
        CreatureStatics& s = creaturestatics[t];
        s.allegiance = t;
        s.sight = 400;
        s.hearing = 300;
        s.turnstep = 64;
        s.framerate = 10;
        s.intelligence = t;
        s.noofanims = 5;
        // Animations count from 1, so entry 0 is only a filler.
        const char* names[6] = {"", "stand", "walk", "run", "turnright", "turnleft"};
        for (int a = 1; a <= 5; a++)
        {
            std::strcpy(s.anims[a].name, names[a]);
            s.anims[a].kind = a == 1 ? 6 : 1;
            s.anims[a].keys = 1;
            s.anims[a].frames = 1;
            s.anims[a].keyframes[1] = 1;
        }
        aisteers[t] = 1;
    }
    noofrooms = 2;
    currentroom = 0;
    triggers = trig;
    // Has to match the length of trig, which triggers now points to.
    notriggers = 4;
    aionoff = 1;
    playerno = 1;
}

void placecreatures()
{
    // Marks the slots unused first; only 1 to 3 are filled again below.
    for (Creature& c : cc) c.type = -1;
    // Row 0 is not used. Creature 2 stands at the origin with creature 1 at 40 units and creature
    // 3 at about 95, both inside the hearing of 300 and the sight of 400 set above.
    const double pos[4][3] = {{0, 0, 0}, {0, 0, -40}, {0, 0, 0}, {30, 0, 90}};
    for (int c = 1; c <= 3; c++)
    {
        // Clears whatever the previous run left in the creature and also puts it in room 0, the
        // current room.
        std::memset(&cc[c], 0, sizeof cc[c]);
        cc[c].type = c;
        cc[c].side = c;
        cc[c].life = 10;
        cc[c].anim = cc[c].nextanim = 1;
        for (int a = 0; a < 3; a++) cc[c].position[a] = pos[c][a];
    }
    // One more than the highest slot in use, as slot 0 is counted.
    noofcreatures = 4;
}

// Every mode of an accepted image, run a few times on creature 2 with the countdown and steering.
void runimage(AiScript* img)
{
    accepted++;
    AI_freescripts();
    aiscripts[2] = img;
    aisteers[2] = 1;
    noofaiscripts = 3;
    // The first element of an image is its number of modes; an image with none is accepted but
    // runs nothing.
    for (int m = 0; m < img[0]; m++)
        for (int k = 0; k < 3; k++)
        {
            // A run may move or change the creatures, so each one starts from the same placement.
            placecreatures();
            cc[2].aimode = m;
            cc[2].aicountdown = 1;
            // The three passes start with 0, 4 and 8 ticks already spent in the mode.
            cc[2].modeticks = k * 4;
            AI_runmode(m, 2, 2);
            CREATURE_scriptai(2);
            runs++;
        }
    // Must wait for the end of the loop, which reads img[0] again on each pass.
    AI_freescripts();
}

void onetext(const std::string& text)
{
    {
        // The inner block closes the file, so all bytes are written before the compiler opens it
        // by name. Binary mode keeps them unchanged.
        std::ofstream f(scriptpath, std::ios::binary);
        f << text;
    }
    std::vector<uint8_t> dat;
    if (AI_compiletext(scriptpath.c_str(), dat))
    {
        // What the compiler produces has to pass the image check. A refusal means the two
        // disagree, and abort makes that a failure even in a build without sanitizers.
        AiScript* img = AI_imagefrombytes(dat.data(), dat.size());
        if (!img)
        {
            fprintf(stderr, "fuzz_ai: the compiler's own image was refused\n");
            abort();
        }
        runimage(img);
    }
    // The same bytes as an image.
    if (AiScript* img = AI_imagefrombytes((const uint8_t*)text.data(), text.size())) runimage(img);
}

std::string readfile(const fs::path& p)
{
    // A file that cannot be opened gives an empty string, which the rest of the program accepts as
    // an input.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Over-limit and hostile inputs made here rather than kept as large files.
std::vector<std::string> builtins()
{
    std::vector<std::string> v;
    std::string modes;
    // Modes m0 to m100, each with one line that names the mode itself.
    for (int i = 0; i < 101; i++)
        modes += "* m" + std::to_string(i) + " /d/ walk 1\nMAYBE 100 m" + std::to_string(i) + "\n";
    v.push_back(modes);
    std::string words = "* m /d/ walk 1\n";
    // Makes one mode very long instead of making many: 1300 lines of 20 characters, about 26000
    // bytes, which still fits under the cap in mutate.
    for (int i = 0; i < 1300; i++) words += "MAYBE 100 FACETOVAN\n";
    v.push_back(words);
    // A name of 64 characters takes 65 bytes with its closing zero.
    v.push_back("* " + std::string(64, 'n') + " /d/ walk 1\n");
    v.push_back("* m /d/ walk 1\nMAYBE 100 " + std::string(300, 'a') + "\n");
    v.push_back("* m /d/ walk 1\nMAYBE 100 m/" + std::string(200, 'A') + "\n");
    // The text ends inside the field opened by the slash, with no second slash and no line end.
    v.push_back("* m /" + std::string(2000, 'x'));
    // The length is given because a plain literal would stop at its first zero and give an empty
    // string.
    v.push_back(std::string("\0\0\0\0", 4));
    return v;
}

void mutate(std::string& s, std::mt19937& rng, const std::vector<std::string>& corpus)
{
    // Whole words and extreme numbers that single random bytes would hardly ever form.
    static const char* const dict[] = {"*",
                                       " ",
                                       "\n",
                                       "/",
                                       "-1",
                                       "100",
                                       "TRIGGERON",
                                       "TRIGGEROFF",
                                       "PLAYERNEAR",
                                       "BORED",
                                       "MAYBE",
                                       "DAMONCONTROL",
                                       "walk",
                                       "run",
                                       "ENEMYVISIBLE",
                                       "2147483647",
                                       "\xff\xff\xff\xff",
                                       "\x01\x00\x00\x00"};
    int n = 1 + (int)(rng() % 6);
    for (int i = 0; i < n; i++)
    {
        // May equal the size, which lets an insert append at the end; the cases that change or
        // remove bytes bring it back into range with a remainder.
        size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 6)
        {
        case 0:
            if (!s.empty()) s[at % s.size()] = (char)rng();
            break;
        case 1:
            s.insert(at, dict[rng() % (sizeof dict / sizeof dict[0])]);
            break;
        case 2:
            if (!s.empty()) s.erase(at % s.size(), 1 + rng() % 16);
            break;
        case 3:
            if (!s.empty())
            {
                size_t from = rng() % s.size();
                // substr makes a copy first, so the string can safely be inserted into itself.
                s.insert(at, s.substr(from, 1 + rng() % 64));
            }
            break;
        case 4:
        {
            const std::string& other = corpus[rng() % corpus.size()];
            if (!other.empty()) s.insert(at, other.substr(rng() % other.size(), 1 + rng() % 80));
            break;
        }
        default:
            if (s.size() >= 4)
            {
                // Two times out of three the word is a small number from 0 to 299, otherwise any
                // 32-bit value.
                uint32_t w = rng() % 3 ? rng() % 300 : rng();
                // Writes at a multiple of four with all four bytes inside the string. For size 10
                // the remainder is 0 to 6, rounded down to 0 or 4, so the last byte written is at
                // most number 7.
                std::memcpy(&s[(at % (s.size() - 3)) & ~(size_t)3], &w, 4);
            }
            break;
        }
        // Applied after each edit, so inserts cannot pile up beyond this size.
        if (s.size() > 40000) s.resize(40000);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: fuzz_ai <corpus folder> [seconds]\n");
        return 2;
    }
    // The process number keeps runs at the same time out of each other's files.
    const fs::path tmp = fs::temp_directory_path() / ("gw_fuzz_ai_" + std::to_string(getpid()));
    fs::create_directories(tmp);
    scriptpath = (tmp / "script.txt").string();
    LOG_open((tmp / "debug.log").c_str());
    setupworld();
    std::vector<std::string> corpus;
    for (auto& e : fs::directory_iterator(argv[1]))
        if (e.is_regular_file()) corpus.push_back(readfile(e.path()));
    // Tested before the built-in cases are added; otherwise an empty folder would go unnoticed.
    if (corpus.empty())
    {
        fprintf(stderr, "fuzz_ai: no corpus in %s\n", argv[1]);
        return 2;
    }
    for (const std::string& b : builtins()) corpus.push_back(b);
    for (const std::string& c : corpus) onetext(c);
    long iterations = 0;
    if (argc > 2)
    {
        // Text that is not a number gives 0, and then no mutation is run.
        const double seconds = atof(argv[2]);
        // The fixed seed repeats the same draws in each run, but the number of inputs depends on
        // the clock and the corpus order on the directory listing.
        std::mt19937 rng(12345);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Checked only between inputs, so a slow one can run past the end.
        while (std::chrono::steady_clock::now() < end)
        {
            // Each round starts from an unchanged corpus entry; mutated inputs are not added to
            // the corpus.
            std::string s = corpus[rng() % corpus.size()];
            mutate(s, rng, corpus);
            onetext(s);
            if (++iterations % 2000 == 0)
            {
                // The log would grow without bound: start it again.
                LOG_close();
                LOG_open((tmp / "debug.log").c_str());
            }
        }
    }
    printf("fuzz_ai: %zu corpus entries, %ld mutations, %ld images accepted, %ld mode runs\n", corpus.size(),
           iterations, accepted, runs);
    // The log lies in the folder removed next, so it is closed first.
    LOG_close();
    fs::remove_all(tmp);
    return 0;
}
