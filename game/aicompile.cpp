// aicompile.cpp: the AI script compiler (three passes over the script text into the word image),
// the ".dat" file it writes and reads back, the checks an image passes before use, and the
// loading and freeing of every creature type's image at level load and end.
#include "game/aiscript.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "platform/system.h"

// Turns AI script text into one block of 32-bit words per creature type and keeps it in these
// arrays, indexed by type from 1, until it is freed. AI_loadscripts drives the work: for each type
// AI_compilescript has AI_compiletext build the bytes, writes them out, then takes the image from
// the written file through AI_readimage and AI_imagefrombytes. A null entry means that the type
// has no AI, so readers must test for it. The lookups at the end work straight on the loaded words
// and give valid answers only between a load and the next AI_freescripts.
AiScript* aiscripts[CREATURE_MAXTYPES];
// Counts the types gone through at load, not the scripts that succeeded: a type below this count
// can still have a null image.
int noofaiscripts;
int aisteers[CREATURE_MAXTYPES];

namespace
{
struct Condition
{
    const char* keyword;
    bool takesargument;
};
// The row number is the code written to the stream. The flag decides how many words a line holds,
// and both the compiler and modewellformed go by it, so changing a row changes what both write and
// accept.
const Condition conditions[AI_NOOFCONDITIONS] = {
    {"MAYBE", false},      {"TRIGGERON", true},     {"TRIGGEROFF", true},      {"BORED", true},
    {"ARRIVED", false},    {"LOWHEALTH", true},     {"ANIMEND", false},        {"HEARSUMMON", false},
    {"PLAYERFAR", true},   {"TOVANHIT", false},     {"TOVANDEAD", false},      {"TOVANNOTDEAD", false},
    {"TOVANMAGIC", false}, {"ENEMYVISIBLE", false}, {"NOENEMYVISIBLE", false}, {"ENEMYNEAR", true},
    {"NOENEMYNEAR", true}, {"ENEMYADVANCE", false}, {"ENEMYSTAND", false},     {"ENEMYRETREAT", false},
    {"ENEMYDEAD", false},  {"HEARTOVAN", false},    {"PLAYERNEAR", true},
};
// Command keywords by code; code 0 is a mode name, 6 and 7 are matched by their prefix.
const char* const commands[AI_NOOFCOMMANDS] = {
    "",          "FACESOURCE", "GOTOSOURCE", "GOTOTRIGGER", "PREVIOUS",     "RANDOMDEST",
    "TRIGGERON", "TRIGGEROFF", "VANISH",     "FACETOVAN",   "DAMONCONTROL", "FIREWEAPON",
};
// These three are the commands followed by an operand word: a mode number after CMD_MODE, a
// trigger number after the other two. They must match the positions in the table above.
constexpr int CMD_MODE = 0, CMD_TRIGGERON = 6, CMD_TRIGGEROFF = 7;

// Reads a 32-bit little-endian word.
int32_t getword(const uint8_t* p)
{
    // Each byte is widened to unsigned before the shift, since a top byte of 128 or more shifted
    // by 24 would overflow an int. Four bytes of 255 give -1, the end mark.
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}
void putword(std::vector<uint8_t>& out, int32_t w)
{
    uint32_t u = (uint32_t)w;
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)(u >> (8 * i)));
}

// "%d" of a whole token's leading part, and where it stops; false when it does not start with a
// number in range.
bool parseint(const char* tok, int* out, const char** rest)
{
    // strtol sets errno only on an error, so an old value has to be cleared before the range test
    // below can rely on it.
    errno = 0;
    char* end = nullptr;
    long v = strtol(tok, &end, 10);
    // The INT limits matter where long is wider than int. On failure neither output is touched, so
    // callers keep the value they started with.
    if (end == tok || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *out = (int)v;
    *rest = end;
    return true;
}

// A script or image name becomes a path: it stays inside the Ai folder.
bool safescriptname(const char* name)
{
    // The length is bounded by the size of the record's field because a full field may have no
    // terminator. Such a name is refused on the next line, before strpbrk and strstr could run
    // past its end.
    size_t n = strnlen(name, sizeof(((CreatureStatics*)nullptr)->aiscript));
    if (n == 0 || n >= sizeof(((CreatureStatics*)nullptr)->aiscript)) return false;
    return !strpbrk(name, "\\/:") && !strstr(name, "..");
}

struct ModeHeader
{
    // Counted from the start of the stream; AI_compiletext turns it into a byte offset once the
    // size of the header is known.
    int start = 0; // first stream word
    int timer = 0;
    char animation[AI_NAMEBYTES] = {};
    char description[AI_NAMEBYTES] = {};
};

// One compilation: the text file, the names of pass 2, the modes and stream of pass 3.
struct Compiler
{
    FILE* f = nullptr;
    const char* path = "";
    long tokenat = 0; // where the last token read began (or the blanks before it)
    std::vector<std::string> names;
    std::vector<ModeHeader> modes;
    // AI_compiletext allocates and frees this block; the struct only borrows it.
    int32_t* stream = nullptr; // the work block
    int words = 0;
    // Once set, this gives up the whole script and no image is made. The separate "why" of a line
    // drops only that line, and compiling goes on with the next.
    const char* refused = nullptr; // why the script is refused, null while it is not
    bool starpending = false;      // a line ended at the "*" that begins the next mode

    bool token(char (&tok)[FILE_TOKENSIZE])
    {
        // Taken before the read, so it can point at blanks or line ends in front of the token;
        // line() allows for that. A token that is too long still returns true, so callers have to
        // look at refused as well.
        tokenat = ftell(f);
        if (!FILE_readtoken(f, tok)) return false;
        if (strlen(tok) > (size_t)AI_MAXTOKEN) refused = "a token is longer than 255 characters";
        return true;
    }
    void append(const std::vector<int32_t>& w)
    {
        // Tested before anything is copied, so a line goes in whole or not at all and the work
        // block is never overrun.
        if (words + (int)w.size() > AI_MAXWORDS)
        {
            refused = "the word stream is longer than 5000 words";
            return;
        }
        for (int32_t x : w) stream[words++] = x;
    }
    int modenumber(const char* part) const
    {
        // Searched from the end, so with duplicate names the later mode wins: among "idle",
        // "walk", "idle" the name "idle" gives 2.
        for (int m = (int)names.size() - 1; m >= 0; m--)
            if (names[m] == part) return m;
        return -1;
    }
    // The line of the file on which the last token read stands, counted from 1.
    int line() const
    {
        // The file is read again from its start, so the position is saved here and put back at the
        // end; without that the compiler would go on from the wrong token. The cost is why it is
        // called only for warnings.
        const long back = ftell(f);
        rewind(f);
        int n = 1, c = 0;
        for (long i = 0; i < tokenat && (c = getc(f)) != EOF; i++)
            if (c == '\n') n++;
        while ((c = getc(f)) != EOF && isspace(c))
            if (c == '\n') n++;
        fseek(f, back, SEEK_SET);
        return n;
    }
    // "%d" of the last token read; a number with more after it is read by its leading part and
    // named with the file, the line and the word.
    bool number(const char* tok, int* out)
    {
        const char* rest = nullptr;
        if (!parseint(tok, out, &rest)) return false;
        if (*rest)
            LOG_printf("\n WARNING : %s line %d: number '%.40s' has trailing characters; %d is read", path,
                       line(), tok, *out);
        return true;
    }
    // Compiles the commands of one command token into w; sets why when the line is to be dropped.
    void compilecommands(char* tok, std::vector<int32_t>& w, const char*& why);
    // Compiles the line that starts with keyword token cond; false at the end of the file.
    void compileline(const char* cond);
};

void Compiler::compilecommands(char* tok, std::vector<int32_t>& w, const char*& why)
{
    // Each turn cuts the front part off tok, so the loop ends when an empty part comes out. That
    // also happens at a doubled slash: "VANISH//FACETOVAN" yields VANISH and then stops.
    for (;;)
    {
        // Measured before the split, because AI_splitcommand would shorten a long part silently
        // and the cut word could then be looked up as another name.
        if (strcspn(tok, "/") > (size_t)AI_MAXPART)
        {
            refused = "a command part is longer than 127 characters";
            return;
        }
        char part[AI_MAXPART + 1];
        AI_splitcommand(tok, part, sizeof part);
        if (!part[0]) return;
        // A part starting with a lower-case letter is a mode name, anything below 'a' a command.
        // The signed cast puts bytes of 128 and above among the commands whether or not plain char
        // is signed.
        if ((signed char)part[0] >= 'a')
        {
            int m = modenumber(part);
            if (m >= 0)
            {
                LOG_write("=> MODE(%d) %s(%d) ", CMD_MODE, part, m);
                w.push_back(CMD_MODE);
                w.push_back(m);
            }
            else
            {
                LOG_write("******** MODE NOT RECOGNIZED ******");
                LOG_write(" %s line %d: '%.40s' ", path, line(), part);
            }
            // An unknown mode name costs only its own part; the line and its other commands are
            // kept.
            continue;
        }
        int code = -1;
        double number = 0;
        // Starts at 1 because the keyword of code 0 is empty.
        for (int k = 1; k < AI_NOOFCOMMANDS && code < 0; k++)
        {
            size_t n = strlen(commands[k]);
            if (k == CMD_TRIGGERON || k == CMD_TRIGGEROFF)
            {
                // The bare keyword has no number to read. The break leaves code at -1, so the part
                // is also logged as unrecognized below and skipped.
                if (strcmp(part, commands[k]) == 0)
                {
                    LOG_write(k == CMD_TRIGGERON
                                  ? "******** TRIGGERON must be followed by a trigger number ******"
                                  : "******** TRIGGEROFF must be followed by a trigger number ******");
                    break;
                }
                if (strncmp(part, commands[k], n) == 0)
                {
                    // The number is joined to the keyword: "TRIGGERON12" gives code 6 and operand
                    // 12.
                    code = k;
                    number = atof(part + n);
                }
            }
            else if (strcmp(part, commands[k]) == 0)
                code = k;
        }
        if (code < 0)
        {
            LOG_write("******** COMMAND >%s< NOT RECOGNIZED ******", part);
            LOG_write(" %s line %d ", path, line());
            continue;
        }
        LOG_write("=> %s(%d) ", part, code);
        w.push_back(code);
        if (code == CMD_TRIGGERON || code == CMD_TRIGGEROFF)
        {
            // A negative number would read as the end of the line (-1) or index no trigger.
            if (!std::isfinite(number) || number <= -1.0 || number >= 2147483648.0)
            {
                // The line will be dropped, but the number is still converted below, and
                // converting a double outside the range of int is undefined; 0 avoids that. A
                // value such as -0.5 passes the test and truncates to 0.
                why = "trigger number out of range";
                number = 0;
            }
            int t = (int)number;
            LOG_write("[%d] ", t);
            w.push_back(t);
        }
    }
}

// Reads keyword, argument if the condition takes one, chance and one token of commands, but stores
// the chance ahead of the argument. "LOWHEALTH 20 50 VANISH" becomes 5, 50, 20, 8, -1. The words
// gather in a local vector, so a dropped line leaves nothing in the stream. The end of the file is
// reported through why, not by a return value.
void Compiler::compileline(const char* cond)
{
    std::vector<int32_t> w;
    const char* why = nullptr;
    char tok[FILE_TOKENSIZE];
    int code = -1;
    for (int k = 0; k < AI_NOOFCONDITIONS && code < 0; k++)
        if (strcmp(cond, conditions[k].keyword) == 0) code = k;
    // Worked out now, because the reads that follow move tokenat on to later tokens; a known
    // keyword needs no line number.
    const int condline = code < 0 ? line() : 0;
    // The words after the keyword; a "*" among them begins the next mode and cuts the line.
    bool cut = false;
    auto next = [&](char(&t)[FILE_TOKENSIZE])
    {
        // Once the line is cut, later calls read nothing, so the name of the next mode is not
        // swallowed as a chance or a command.
        if (cut) return false;
        if (!token(t))
        {
            why = "the file ends inside the line";
            cut = true;
        }
        else if (strcmp(t, "*") == 0)
        {
            why = "a mode begins inside the line";
            // The "*" has already been consumed, so the mode loop in AI_compiletext must stop on
            // this flag instead of waiting to read another.
            starpending = cut = true;
        }
        return !cut;
    };
    int argument = -1, chance = 0;
    // An unknown keyword is taken to have no argument; its chance and commands are still read, to
    // move past the line.
    bool hasargument = code >= 0 && conditions[code].takesargument;
    if (hasargument && next(tok))
    {
        if (!number(tok, &argument))
            why = "the argument is not a number";
        else if (argument < 0)
            why = "a negative argument";
    }
    bool chanceread = false;
    if (next(tok))
    {
        chanceread = number(tok, &chance);
        // An earlier reason is kept, so the log names the first thing wrong with the numbers.
        if (!chanceread && !why) why = "the chance is not a number";
    }
    if (refused) return;
    if (chanceread && chance == 0) LOG_write("\n ****** warning - 0 %% chance *******\n");
    if (code >= 0)
    {
        LOG_write("\n %s(%d) ", cond, code);
        w.push_back(code);
        LOG_write("(%d%%) ", chance);
        w.push_back(chance);
        if (hasargument && argument >= 0)
        {
            LOG_write("[%d] ", argument);
            w.push_back(argument);
        }
    }
    else
    {
        LOG_write("\n ****** warning - unrecognized AI command *******\n");
        LOG_printf(" %s line %d: '%.40s'\n", path, condline, cond);
        if (!why) why = "an unrecognized condition";
    }
    if (next(tok))
    {
        if (refused) return;
        compilecommands(tok, w, why);
        if (refused) return;
    }
    LOG_write("EOC(%d)", -1);
    w.push_back(-1);
    if (why)
        LOG_write("\n ****** warning - line dropped: %s *******\n", why);
    else
        append(w);
}
} // namespace

// Moves the text before the first '/' into part and shifts the rest to the front of token, which
// must be writable. "GOTOSOURCE/FIREWEAPON" gives "GOTOSOURCE" and leaves "FIREWEAPON"; with no
// slash token ends up empty. Text longer than partsize - 1 is cut but still removed from token,
// and a partsize of 0 writes nothing to part. The ranges overlap, hence memmove.
void AI_splitcommand(char* token, char* part, size_t partsize)
{
    char* slash = strchr(token, '/');
    size_t n = slash ? (size_t)(slash - token) : strlen(token);
    if (partsize)
    {
        size_t k = n < partsize - 1 ? n : partsize - 1;
        memcpy(part, token, k);
        part[k] = 0;
    }
    if (slash)
        memmove(token, slash + 1, strlen(slash + 1) + 1);
    else
        token[0] = 0;
}

// The names are collected in a pass of their own because a command may refer to a mode that comes
// later in the text. On false dat is empty, since it is cleared first and filled only after all
// passes succeed.
bool AI_compiletext(const char* path, std::vector<uint8_t>& dat)
{
    dat.clear();
    FILE* f = FILE_opentext(path);
    if (!f)
    {
        LOG_printf("\n WARNING : Can't find AI script '%s': no AI for its creatures\n", path);
        return false;
    }
    Compiler cp;
    cp.f = f;
    cp.path = path;
    cp.stream = (int32_t*)oswin_malloc("aifilebuffer", AI_WORKBYTES);
    if (!cp.stream)
    {
        fclose(f);
        LOG_printf("\n WARNING : no memory to compile AI script '%s'\n", path);
        return false;
    }
    LOG_write("\n Reading AI file\n");
    char tok[FILE_TOKENSIZE];
    // Pass 1: the modes.
    int n = 0;
    while (FILE_readtoken(f, tok))
        if (strcmp(tok, "*") == 0) n++;
    if (n > AI_MAXMODES) cp.refused = "more than 100 modes";
    if (n == 0) cp.refused = "no modes";
    // Pass 2: the mode names.
    if (!cp.refused)
    {
        rewind(f);
        for (int m = 0; m < n && !cp.refused; m++)
        {
            FILE_skiptokeyword("*", f);
            // Emptied so that a failed read gives an empty name and not the previous token.
            tok[0] = 0;
            cp.token(tok);
            if (strlen(tok) > (size_t)AI_MAXMODENAME) cp.refused = "a mode name is longer than 63 characters";
            cp.names.push_back(tok);
        }
    }
    // Pass 3: the modes' headers and lines.
    if (!cp.refused)
    {
        rewind(f);
        // Only the first "*" is skipped here; each later one is consumed by the line loop below,
        // which leaves the file at the next mode's name.
        FILE_skiptokeyword("*", f);
        for (int m = 0; m < n && !cp.refused; m++)
        {
            ModeHeader h;
            h.start = cp.words;
            cp.starpending = false;
            char name[FILE_TOKENSIZE] = "";
            cp.token(name);
            FILE_readslashedtext(f, h.description);
            tok[0] = 0;
            cp.token(tok);
            // A longer name is cut to fit with its terminator. The array starts zeroed, so the
            // bytes after the name reach the image as zeros.
            snprintf(h.animation, sizeof h.animation, "%.*s", (int)sizeof h.animation - 1, tok);
            tok[0] = 0;
            if (cp.token(tok) && !cp.number(tok, &h.timer)) h.timer = 0;
            LOG_write("\n Mode %s(%d) >%s< anim=%s, timer=%d", name, m, h.description, h.animation, h.timer);
            while (!cp.refused && !cp.starpending && cp.token(tok) && strcmp(tok, "*") != 0)
                cp.compileline(tok);
            LOG_write("\n EOM(%d)", -1);
            // A -1 where a condition code would stand ends the mode, so a mode without lines is
            // this single word.
            if (!cp.refused) cp.append({-1});
            cp.modes.push_back(h);
            LOG_flush();
        }
    }
    fclose(f);
    if (!cp.refused)
    {
        const int w = cp.words;
        // The size leaves out its own four bytes, and offsets count from just after it. A mode
        // takes 72 header bytes: two words and two 32-byte names. With one mode and the single
        // line "MAYBE 50 VANISH" the stream is 0, 50, 8, -1, -1, so the size is 4 + 72 + 20 = 96,
        // the mode starts at 76 and the file has 100 bytes.
        putword(dat, 4 + 72 * n + 4 * w);
        putword(dat, n);
        for (const ModeHeader& h : cp.modes) putword(dat, 4 + 72 * n + 4 * h.start);
        for (const ModeHeader& h : cp.modes) putword(dat, h.timer);
        for (const ModeHeader& h : cp.modes) dat.insert(dat.end(), h.animation, h.animation + AI_NAMEBYTES);
        for (const ModeHeader& h : cp.modes)
            dat.insert(dat.end(), h.description, h.description + AI_NAMEBYTES);
        for (int i = 0; i < w; i++) putword(dat, cp.stream[i]);
        LOG_write("\n Read done, saving as .dat\n");
    }
    oswin_free(cp.stream);
    if (cp.refused)
    {
        LOG_printf("\n WARNING : AI script '%s' refused: %s\n", path, cp.refused);
        return false;
    }
    LOG_flush();
    return true;
}

namespace
{
// Walks one mode of a checked-size image from byte offset o; false when a line or the mode is
// not ended by -1 within the image, or a code or operand is one the compiler never writes.
bool modewellformed(const uint8_t* img, size_t size, size_t o, int n)
{
    auto word = [&](int32_t* out)
    {
        if (o + 4 > size) return false;
        *out = getword(img + o);
        o += 4;
        return true;
    };
    for (;;)
    {
        int32_t code, chance, arg;
        if (!word(&code)) return false;
        if (code == -1) return true;
        if (code < 0 || code >= AI_NOOFCONDITIONS || !word(&chance)) return false;
        if (conditions[code].takesargument && (!word(&arg) || arg < 0)) return false;
        for (;;)
        {
            int32_t cmd, operand;
            if (!word(&cmd)) return false;
            if (cmd == -1) break;
            if (cmd < 0 || cmd >= AI_NOOFCOMMANDS) return false;
            // The operand must be one of the image's own n modes, as it serves as an index into
            // them.
            if (cmd == CMD_MODE && (!word(&operand) || operand < 0 || operand >= n)) return false;
            if ((cmd == CMD_TRIGGERON || cmd == CMD_TRIGGEROFF) && (!word(&operand) || operand < 0))
                return false;
        }
    }
}

// The names are later used as C strings inside the image, so one without a zero in its field would
// be read on into the next.
bool terminated(const uint8_t* field)
{
    return memchr(field, 0, AI_NAMEBYTES) != nullptr;
}
} // namespace

// Returns a new block without the size word, which the caller owns and frees with oswin_free, or
// null if a check fails. The checks build on each other: the size bounds the mode count, the count
// gives the header length, and only then are offsets and names looked at.
AiScript* AI_imagefrombytes(const uint8_t* bytes, size_t size)
{
    // At least eight bytes are needed for the size and the mode count, and this also keeps size -
    // 4 from wrapping round.
    if (!bytes || size < 8 || size - 4 > (size_t)INT_MAX) return nullptr;
    const int32_t s = getword(bytes);
    if (s < 0 || (size_t)s != size - 4) return nullptr;
    const uint8_t* img = bytes + 4;
    const int32_t n = getword(img);
    if (n < 1 || n > AI_MAXMODES) return nullptr;
    const size_t head = 4 + 72 * (size_t)n;
    // The lower bound comes first because the subtraction is unsigned and would wrap. The
    // remainder test makes the image a whole number of words, so the copy below leaves no bytes
    // behind.
    if ((size_t)s < head || ((size_t)s - head) % 4 != 0) return nullptr;
    for (int m = 0; m < n; m++)
    {
        int32_t o = getword(img + 4 + 4 * m);
        // A mode has to start on a word of the stream, after the header and before the end.
        if (o < (int32_t)head || o >= s || (o - (int32_t)head) % 4 != 0) return nullptr;
        if (!modewellformed(img, (size_t)s, (size_t)o, n)) return nullptr;
        if (!terminated(img + 4 + 8 * n + AI_NAMEBYTES * m)) return nullptr;
        if (!terminated(img + 4 + 40 * n + AI_NAMEBYTES * m)) return nullptr;
    }
    AiScript* out = (AiScript*)oswin_malloc("aifilebuffer", (size_t)s);
    if (!out) return nullptr;
    // The name fields go through the same word conversion; on a little-endian host their bytes
    // keep their order, which AI_modeanimation relies on.
    for (int32_t i = 0; i < s / 4; i++) out[i] = getword(img + 4 * i);
    return out;
}

AiScript* AI_readimage(const char* path)
{
    FILE* f = PSYS_fopen(path, "rb");
    if (!f) return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0)
    {
        bytes.insert(bytes.end(), buf, buf + got);
        if (bytes.size() > (size_t)(8 + 72 * AI_MAXMODES + AI_WORKBYTES)) break; // larger than any image
    }
    // Asked before fclose, after which f may no longer be used. A read error would otherwise look
    // like a short file.
    bool error = ferror(f) != 0;
    fclose(f);
    if (error) return nullptr;
    return AI_imagefrombytes(bytes.data(), bytes.size());
}

// Compiles from the text at each call and returns the image read back from the disk, not the bytes
// in memory. Null comes back on any failure, after a warning; the caller owns the result.
AiScript* AI_compilescript(const char* name)
{
    if (!name || !safescriptname(name))
    {
        LOG_printf("\n WARNING : AI script name '%.31s' refused: no AI for its creatures\n",
                   name ? name : "");
        return nullptr;
    }
    char txt[256], dat[256];
    snprintf(txt, sizeof txt, "data\\World\\%s\\Ai\\%s.txt", worldname, name);
    snprintf(dat, sizeof dat, "data\\World\\%s\\Ai\\%s.dat", worldname, name);
    std::vector<uint8_t> image;
    if (!AI_compiletext(txt, image)) return nullptr;
    FILE* f = PSYS_openaside(dat, "wb");
    // If the open failed, neither the write nor the close is run. PSYS_closeaside is told whether
    // every byte was written.
    bool written = f && PSYS_closeaside(f, dat, fwrite(image.data(), 1, image.size(), f) == image.size());
    if (!written)
    {
        LOG_printf("\n WARNING : Can't write AI image '%s': no AI for its creatures\n", dat);
        return nullptr;
    }
    LOG_write("\n AI file done.\n");
    LOG_flush();
    LOG_write("\n Reading AI dat file for %s %s.", worldname, name);
    FILE* r = PSYS_fopen(dat, "rb");
    uint8_t head[4];
    bool readable = r && fread(head, 1, 4, r) == 4;
    if (r) fclose(r);
    int32_t s = readable ? getword(head) : 0;
    if (readable) LOG_write("\n file size %d bytes", s);
    AiScript* img = nullptr;
    // The size word on disk must agree with the image just compiled, so a file of another length
    // is not taken for this one.
    if (readable && (size_t)s + 4 == image.size()) img = AI_readimage(dat);
    if (!img)
    {
        LOG_printf(
            "\n WARNING : AI image '%s' could not be read back or was refused: no AI for its creatures\n",
            dat);
        return nullptr;
    }
    LOG_flush();
    return img;
}

namespace
{
// Names each mode of type t's image whose animation the type does not have: the mode then plays
// the type's animation 1.
void checkanimations(int t)
{
    const CreatureStatics& ct = creaturestatics[t];
    // A type whose script failed has no modes to check.
    if (!aiscripts[t]) return;
    for (int m = 0; m < aiscripts[t][0]; m++)
    {
        const char* anim = AI_modeanimation(m, t);
        if (!AI_animationnumber(t, anim))
            LOG_printf(
                "\n WARNING : data\\World\\%s\\Ai\\%s.txt mode %d: animation '%s' is not one of creature "
                "type %d's; its animation 1 is played",
                worldname, ct.aiscript, m, anim, t);
    }
}
} // namespace

void AI_loadscripts()
{
    // Frees what an earlier load left, as the assignments below would otherwise lose those blocks.
    AI_freescripts();
    // Types start at 1, so the highest index is CREATURE_MAXTYPES - 1 and a larger count is cut to
    // that.
    int n = noofcreaturestatics < CREATURE_MAXTYPES ? noofcreaturestatics : CREATURE_MAXTYPES - 1;
    for (int t = 1; t <= n; t++)
    {
        const CreatureStatics& ct = creaturestatics[t];
        // Two types naming the same script each get an image of their own, so AI_freescripts can
        // free every entry by itself.
        aiscripts[t] = AI_compilescript(ct.aiscript);
        checkanimations(t);
        // Set from the animation count alone, even when the type's script failed to load.
        aisteers[t] = ct.noofanims >= 5 ? 1 : 0;
        if (!aisteers[t])
            LOG_write(
                "\n creature type %d has %d animations, fewer than the 5 of walking and turning: its AI "
                "does not steer",
                t, ct.noofanims);
    }
    noofaiscripts = n;
    LOG_flush();
}

void AI_freescripts()
{
    for (int t = 1; t < CREATURE_MAXTYPES; t++)
    {
        if (aiscripts[t]) oswin_free(aiscripts[t]);
        // Cleared so that a second call finds nothing to free and the lookups see the type as
        // having no AI.
        aiscripts[t] = nullptr;
        aisteers[t] = 0;
    }
    noofaiscripts = 0;
}

int AI_modetimer(int mode, int type)
{
    if (type < 1 || type >= CREATURE_MAXTYPES || !aiscripts[type]) return 0;
    const AiScript* s = aiscripts[type];
    if (mode < 0 || mode >= s[0]) return 0;
    // Word 0 is the mode count, followed by the offsets and then the timers: with 3 modes, mode 2
    // has its timer in word 1 + 3 + 2 = 6. A timer of 0 cannot be told from the 0 returned for a
    // missing image or mode.
    return s[1 + s[0] + mode];
}

const char* AI_modeanimation(int mode, int type)
{
    if (type < 1 || type >= CREATURE_MAXTYPES || !aiscripts[type]) return "";
    const AiScript* s = aiscripts[type];
    if (mode < 0 || mode >= s[0]) return "";
    // Points into the image, so it must not be used after AI_freescripts. The name table follows
    // the count, offsets and timers: with 3 modes, mode 1 is at byte 4 + 24 + 32 = 60.
    return (const char*)s + 4 + 8 * s[0] + AI_NAMEBYTES * mode;
}

// Animations count from 1, and 0 means that none has this exact name. The loop runs on after a
// match, so the last of several equal names wins. The type is used as an index unchecked and must
// be valid.
int AI_animationnumber(int type, const char* name)
{
    const CreatureStatics& t = creaturestatics[type];
    int a = 0;
    for (int i = 1; i <= t.noofanims && i < CREATURE_MAXANIMS; i++)
        if (strcmp(t.anims[i].name, name) == 0) a = i;
    return a;
}
