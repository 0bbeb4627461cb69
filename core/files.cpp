// files.cpp: the bounded token reader and the shared text-file helpers.
// Tokens are runs of non-blank characters; whitespace around them is skipped the way "%s "
// skips it. Nothing here writes past the buffer it is given: long tokens and texts are cut and
// the rest of them is consumed. Numbers are converted without the locale.
#include "core/files.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "platform/system.h"
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>
#include <type_traits>

FILE* FILE_opentext(const char* path)
{
    if (!path) return nullptr;
    return PSYS_fopen(path, "rt");
}

// A stream is read by one thread at a time, so the per-character lock is not needed.
static inline int FILE_rawgetc(FILE* stream)
{
    return getc_unlocked(stream);
}

int FILE_getc(FILE* stream)
{
    int c = FILE_rawgetc(stream);
    if (c != '\r') return c;
    int next = FILE_rawgetc(stream);
    if (next == '\n') return '\n';
    if (next != EOF) ungetc(next, stream);
    return '\r';
}

static bool FILE_isblank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips whitespace; returns the first non-blank character (consumed) or EOF.
static int FILE_skipblanks(FILE* stream)
{
    int c;
    do c = FILE_rawgetc(stream);
    while (c != EOF && FILE_isblank(c));
    return c;
}

// Reads one token as FILE_readtoken does and also gives the token's real last character
// (0 for no token) and whether it was cut, which a cut buffer no longer shows.
static bool FILE_readtokenlast(FILE* stream, char* out, size_t size, int* last, bool* cut = nullptr)
{
    size_t len = 0;
    *last = 0;
    if (cut) *cut = false;
    if (out && size) out[0] = 0;
    int c = FILE_skipblanks(stream);
    if (c == EOF) return false;
    while (c != EOF && !FILE_isblank(c))
    {
        if (out && len + 1 < size)
            out[len++] = (char)c;
        else if (cut)
            *cut = true;
        *last = c;
        c = FILE_rawgetc(stream);
    }
    if (out && size) out[len] = 0;
    if (c != EOF)
    {
        c = FILE_skipblanks(stream);
        if (c != EOF) ungetc(c, stream);
    }
    return true;
}

bool FILE_readtoken(FILE* stream, char* out, size_t size)
{
    int last;
    return FILE_readtokenlast(stream, out, size, &last);
}

bool FILE_skiptokens(FILE* stream, int n)
{
    char token[FILE_TOKENSIZE];
    for (int i = 0; i < n; i++)
        if (!FILE_readtoken(stream, token)) return false;
    return true;
}

// from_chars takes no leading '+'; scanf does.
static const char* FILE_numberstart(const char* s)
{
    return (s[0] == '+' && s[1] != '-' && s[1] != '+') ? s + 1 : s;
}

// Converts the leading number of a token; floating values must be finite. Gives the first
// character after the number, or null when the token does not start with one.
template <typename T> static const char* FILE_tokennumber(const char* token, T* out)
{
    const char* s = FILE_numberstart(token);
    T value = 0;
    auto res = std::from_chars(s, s + strlen(s), value);
    if (res.ec != std::errc() || res.ptr == s) return nullptr;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return nullptr;
    *out = value;
    return res.ptr;
}

// The stream named by FILE_namestream and its name.
static FILE* FILE_namedstream = nullptr;
static std::string FILE_namedname;

void FILE_namestream(FILE* stream, const char* name)
{
    FILE_namedstream = name ? stream : nullptr;
    FILE_namedname = name ? name : "";
}

// The name a warning gives a stream: the one it was given, else its file's.
static void FILE_streamname(FILE* stream, char* name, size_t size)
{
    if (stream && stream == FILE_namedstream)
        std::snprintf(name, size, "%s", FILE_namedname.c_str());
    else
        PSYS_streamname(stream, name, size);
}

// Reads one token and converts its leading number. A number followed by more (other than the
// colon of an export's integer "0:") is still read by its leading part, as the files always
// were, but named: "-0.5" read as 0, "1e9" as 1 or "1OO.0" as 1 is seldom what was meant.
template <typename T> static bool FILE_readnumber(FILE* stream, T* out)
{
    char token[FILE_TOKENSIZE];
    if (!FILE_readtoken(stream, token)) return false;
    T value = 0;
    const char* rest = FILE_tokennumber(token, &value);
    if (!rest) return false;
    if (*rest && !(std::is_integral_v<T> && rest[0] == ':' && !rest[1]))
    {
        char name[256];
        FILE_streamname(stream, name, sizeof name);
        if constexpr (std::is_integral_v<T>)
            LOG_printf("\n WARNING : %.200s: number '%.40s' has trailing characters; %d is read", name, token,
                       (int)value);
        else
            LOG_printf("\n WARNING : %.200s: number '%.40s' has trailing characters; %g is read", name, token,
                       (double)value);
    }
    *out = value;
    return true;
}

bool FILE_parsefloat(const char* token, float* out)
{
    float value = 0;
    const char* rest = FILE_tokennumber(token, &value);
    if (!rest || *rest) return false;
    *out = value;
    return true;
}

bool FILE_parselong(const char* token, long long* out)
{
    long long value = 0;
    const char* rest = FILE_tokennumber(token, &value);
    if (!rest || *rest) return false;
    *out = value;
    return true;
}

bool FILE_readint(FILE* stream, int* out)
{
    return FILE_readnumber(stream, out);
}

bool FILE_readdouble(FILE* stream, double* out)
{
    return FILE_readnumber(stream, out);
}

bool FILE_readfloat(FILE* stream, float* out)
{
    return FILE_readnumber(stream, out);
}

size_t FILE_readbinary(const char* name, void* buffer, size_t count)
{
    FILE* f = name ? PSYS_fopen(name, "rb") : nullptr;
    if (!f)
    {
        if (missingfilewarnings) LOG_printf("\n WARNING : Cant find file '%s'\n", name ? name : "");
        return 0;
    }
    size_t got = fread(buffer, 1, count, f);
    fclose(f);
    return got;
}

static bool FILE_sameword(const char* a, const char* b)
{
    for (;; a++, b++)
    {
        unsigned char ca = (unsigned char)*a, cb = (unsigned char)*b;
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb) return false;
        if (!ca) return true;
    }
}

void FILE_skiptokeyword(const char* keyword, FILE* stream)
{
    char token[FILE_TOKENSIZE];
    if (feof(stream)) return;
    while (FILE_readtoken(stream, token))
    {
        if (FILE_sameword(token, keyword) || feof(stream)) return;
    }
}

bool FILE_readquotedwords(FILE* stream, char* out, size_t size)
{
    if (!out || !size) return true;
    out[0] = 0;
    if (feof(stream)) return true;
    int last;
    bool cut = false;
    if (!FILE_readtokenlast(stream, out, size, &last, &cut) || feof(stream)) return !cut;
    size_t len = strlen(out);
    char token[FILE_TOKENSIZE];
    while (last != '"')
    {
        bool tokencut = false;
        if (!FILE_readtokenlast(stream, token, sizeof token, &last, &tokencut)) break;
        // Join with one blank, cut to the buffer.
        cut = cut || tokencut;
        if (len + 1 < size)
            out[len++] = ' ';
        else
            cut = true;
        for (const char* t = token; *t; t++)
        {
            if (len + 1 < size)
                out[len++] = *t;
            else
                cut = true;
        }
        out[len] = 0;
        if (feof(stream)) break;
    }
    return !cut;
}

// Reads the text between the next two delimiters.
static bool FILE_readdelimited(FILE* stream, char* out, size_t size, int delimiter)
{
    if (out && size) out[0] = 0;
    if (feof(stream)) return true;
    int c;
    do c = FILE_getc(stream);
    while (c != EOF && c != delimiter);
    if (c == EOF) return true;
    size_t len = 0;
    bool cut = false;
    while ((c = FILE_getc(stream)) != EOF && c != delimiter)
    {
        if (out && len + 1 < size)
            out[len++] = (char)c;
        else
            cut = true;
    }
    if (out && size) out[len] = 0;
    return !cut;
}

bool FILE_readquotedtext(FILE* stream, char* out, size_t size)
{
    return FILE_readdelimited(stream, out, size, '"');
}

bool FILE_readslashedtext(FILE* stream, char* out, size_t size)
{
    return FILE_readdelimited(stream, out, size, '/');
}

bool FILE_namefile(const char* path, const char* problem, bool always)
{
    static std::set<std::string> named;
    if ((!missingfilewarnings && !always) || !path) return false;
    if (!named.insert(path).second) return false;
    LOG_printf("\n WARNING : file '%.200s' %s\n", path, problem ? problem : "cannot be used");
    return true;
}

void FILE_warncut(const char* path, const char* kept)
{
    LOG_printf("\n WARNING : %.200s: name '%.200s...' is longer than its field and was cut", path ? path : "",
               kept ? kept : "");
}

void FILE_quotedbasename(char* text)
{
    if (!text) return;
    int len = (int)strlen(text);
    if (len < 2)
    {
        text[0] = 0;
        return;
    }
    // Characters from len - 2 back to 1 (inside the quotes), stopping at the first backslash.
    int i = len - 2;
    while (i >= 1 && text[i] != '\\') i--;
    int start = i < 1 ? 1 : i + 1;
    int count = (len - 1) - start;
    if (count < 0) count = 0;
    memmove(text, text + start, (size_t)count);
    text[count] = 0;
}

void FILE_underscorestem(char* text)
{
    if (!text) return;
    size_t len = strlen(text);
    for (size_t i = 0; i < len; i++)
        if (text[i] == ' ') text[i] = '_';
    text[len < 5 ? 0 : len - 5] = 0;
}

int FILE_findsubstring(const char* a, const char* b)
{
    if (!a || !b) return -1;
    if (strcasecmp(a, b) == 0) return 0;
    const char* at = strstr(a, b);
    return at ? (int)(at - a) : -1;
}
