// files.h: the one bounded token reader of the engine and the shared text-file helpers.
// Content text files are whitespace-separated token streams. Every reader takes its tokens,
// numbers and texts through these routines: a token or text longer than its buffer is cut (the
// rest of it is still consumed, so the stream stays on token boundaries), and numbers report
// whether they could be read. Files are read the way a Windows text-mode stream reads them: the
// carriage return of every CR-LF pair is dropped, inside quoted and slashed texts too.
#pragma once
#include <cstddef>
#include <cstdio>

// The token buffer size of the readers: a token is at most 499 characters.
constexpr int FILE_TOKENSIZE = 500;

// Opens a content text file for reading ("rt") through the case-insensitive path layer.
// Returns null when the file cannot be opened (nothing is logged: the caller decides).
FILE* FILE_opentext(const char* path);

// Reads one character, dropping the CR of a CR-LF pair; EOF at the end of the file.
int FILE_getc(FILE* stream);

// Reads one token like "%s ": skips whitespace, reads a run of non-blank characters, then skips
// all whitespace after it. The token is cut to size - 1 characters. Returns false (and out empty)
// when the file ends before a token starts.
bool FILE_readtoken(FILE* stream, char* out, size_t size);
template <size_t N> inline bool FILE_readtoken(FILE* stream, char (&out)[N])
{
    return FILE_readtoken(stream, out, N);
}

// Reads and drops n tokens (labels and headings a reader does not keep). Returns false when the
// file ends before the n-th token.
bool FILE_skiptokens(FILE* stream, int n);

// Read one token and convert it as "%d" / "%f" would (leading part of the token). Return false,
// leaving *out unchanged, when there is no token, it does not start with a number, it is out of
// range for the type, or (floats) it is not finite. A token with characters after its number is
// read by its leading part and named in the log with its file.
bool FILE_readint(FILE* stream, int* out);
bool FILE_readfloat(FILE* stream, float* out);
bool FILE_readdouble(FILE* stream, double* out);
// The same for a token already read, which must be the number and nothing more; *out is left
// unchanged on false.
bool FILE_parsefloat(const char* token, float* out);
bool FILE_parselong(const char* token, long long* out);
// Names a stream that has no file of its own (an in-memory block of a file) in the warnings of
// the number readers, until another is named; a null name forgets it.
void FILE_namestream(FILE* stream, const char* name);

// True when the stream's end-of-file indicator is set.
inline bool FILE_ateof(FILE* stream)
{
    return feof(stream) != 0;
}

// Reads up to count bytes of a file (opened "rb") into buffer. A missing file leaves the buffer
// untouched and, with `missingfilewarnings` on, logs "\n WARNING : Cant find file '%s'\n".
// Returns the number of bytes read (0 for a missing file).
size_t FILE_readbinary(const char* name, void* buffer, size_t count);

// Reads tokens until one equals keyword ignoring ASCII case, or the file ends.
void FILE_skiptokeyword(const char* keyword, FILE* stream);

// Reads a double-quoted name that may contain blanks: tokens up to one ending in a double
// quote, joined by single blanks, quotes kept. Cut to size - 1 characters.
// Returns false when the name was cut (the caller names the file in its warning).
bool FILE_readquotedwords(FILE* stream, char* out, size_t size);
template <size_t N> inline bool FILE_readquotedwords(FILE* stream, char (&out)[N])
{
    return FILE_readquotedwords(stream, out, N);
}

// Reads the text between the next two double quotes, whitespace and line breaks kept; an
// unclosed text runs to the end of the file. Cut to size - 1 characters (the rest up to the
// closing quote is still consumed). Returns false when the text was cut.
bool FILE_readquotedtext(FILE* stream, char* out, size_t size);
template <size_t N> inline bool FILE_readquotedtext(FILE* stream, char (&out)[N])
{
    return FILE_readquotedtext(stream, out, N);
}

// The same with the slash '/' as the delimiter on both sides.
bool FILE_readslashedtext(FILE* stream, char* out, size_t size);
template <size_t N> inline bool FILE_readslashedtext(FILE* stream, char (&out)[N])
{
    return FILE_readslashedtext(stream, out, N);
}
// With `missingfilewarnings` on (or `always`), logs "\n WARNING : file '<path>' <problem>\n" the
// first time a missing, empty or refused file that changes what is shown is met; true when it
// logged.
bool FILE_namefile(const char* path, const char* problem, bool always = false);
// Logs that a name of the file `path` was cut to fit its field, showing what was kept; called
// by every reader whose name field is shorter than the name in the file, so that two long names
// that became one can be found.
void FILE_warncut(const char* path, const char* kept);

// In place: a double-quoted path becomes the file name after its last backslash, quotes dropped
// (everything between the quotes without a backslash). Texts of fewer than 2 characters become
// empty.
void FILE_quotedbasename(char* text);

// In place: every blank becomes '_', then the last five characters are cut off ("\"my tex.bmp\""
// becomes "\"my_tex"). A text of fewer than five characters becomes empty.
void FILE_underscorestem(char* text);

// 0 when a and b are equal ignoring ASCII case; otherwise the first position at which b occurs in
// a (bytes compared exactly), or -1 when it does not occur.
int FILE_findsubstring(const char* a, const char* b);
