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
// (0 for no token), which a cut buffer no longer shows.
static bool FILE_readtokenlast(FILE* stream, char* out, size_t size, int* last)
{
    size_t len = 0;
    *last = 0;
    if (out && size) out[0] = 0;
    int c = FILE_skipblanks(stream);
    if (c == EOF) return false;
    while (c != EOF && !FILE_isblank(c))
    {
        if (out && len + 1 < size) out[len++] = (char)c;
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

// from_chars takes no leading '+'; scanf does.
static const char* FILE_numberstart(const char* s)
{
    return (s[0] == '+' && s[1] != '-' && s[1] != '+') ? s + 1 : s;
}

// Reads one token and converts its leading number; floating values must be finite.
template <typename T> static bool FILE_readnumber(FILE* stream, T* out)
{
    char token[FILE_TOKENSIZE];
    if (!FILE_readtoken(stream, token)) return false;
    const char* s = FILE_numberstart(token);
    T value = 0;
    auto res = std::from_chars(s, s + strlen(s), value);
    if (res.ec != std::errc() || res.ptr == s) return false;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return false;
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

void FILE_readquotedwords(FILE* stream, char* out, size_t size)
{
    if (!out || !size) return;
    out[0] = 0;
    if (feof(stream)) return;
    int last;
    if (!FILE_readtokenlast(stream, out, size, &last) || feof(stream)) return;
    size_t len = strlen(out);
    char token[FILE_TOKENSIZE];
    while (last != '"')
    {
        if (!FILE_readtokenlast(stream, token, sizeof token, &last)) break;
        // Join with one blank, cut to the buffer.
        if (len + 1 < size) out[len++] = ' ';
        for (const char* t = token; *t && len + 1 < size; t++) out[len++] = *t;
        out[len] = 0;
        if (feof(stream)) break;
    }
}

// Reads the text between the next two delimiters.
static void FILE_readdelimited(FILE* stream, char* out, size_t size, int delimiter)
{
    if (out && size) out[0] = 0;
    if (feof(stream)) return;
    int c;
    do c = FILE_getc(stream);
    while (c != EOF && c != delimiter);
    if (c == EOF) return;
    size_t len = 0;
    while ((c = FILE_getc(stream)) != EOF && c != delimiter)
    {
        if (out && len + 1 < size) out[len++] = (char)c;
    }
    if (out && size) out[len] = 0;
}

void FILE_readquotedtext(FILE* stream, char* out, size_t size)
{
    FILE_readdelimited(stream, out, size, '"');
}

void FILE_readslashedtext(FILE* stream, char* out, size_t size)
{
    FILE_readdelimited(stream, out, size, '/');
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
