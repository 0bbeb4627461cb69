// profile.cpp: profile strings in a plain ini file ("[section]" lines, then "key=value" lines).
#include "platform/profile.h"
#include "platform/system.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// Finds and changes profile strings by reading the whole ini file into lines on each call, so
// edits made by others between calls are seen. Reading and writing share the same parsers for
// section and key lines. A write changes the list of lines and then puts the whole file back. This
// buffer holds the path PPRO_path returns, so a returned pointer should not be kept across another
// call that builds the path.
std::string pathbuf;

bool iequal(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// A file that cannot be opened gives an empty list: a read then yields the fallback, and a write
// starts from nothing.
std::vector<std::string> readlines()
{
    std::vector<std::string> lines;
    std::ifstream in(PPRO_path());
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    return lines;
}

// "[name]" lines open a section; returns the name or an empty string.
bool sectionname(const std::string& line, std::string& name)
{
    std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    name = trim(t.substr(1, t.size() - 2));
    return true;
}

bool keyvalue(const std::string& line, std::string& k, std::string& v)
{
    // The first equals sign splits the line, so "a = b=c" gives the key "a" and the value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    k = trim(line.substr(0, eq));
    v = trim(line.substr(eq + 1));
    return true;
}
} // namespace

const char* PPRO_path()
{
    // Looked up on each call, so a changed environment takes effect at once; an empty variable
    // counts as unset.
    if (const char* p = std::getenv("PLATFORM_PROFILE"); p && *p)
        pathbuf = p;
    else
    {
        const char* x = std::getenv("XDG_CONFIG_HOME");
        const char* h = std::getenv("HOME");
        const std::string base = x && *x   ? std::string(x)
                                 : h && *h ? std::string(h) + "/.config"
                                           : std::string(".");
        pathbuf = base + "/grimward/profile.ini";
    }
    return pathbuf.c_str();
}

int PPRO_getstring(const char* section, const char* key, const char* fallback, char* out, size_t size)
{
    if (!out || size == 0) return 0;
    std::string value = fallback ? fallback : "";
    bool in = false;
    std::string name, k, v;
    for (const std::string& l : readlines())
    {
        if (sectionname(l, name))
            in = iequal(name, section ? section : "");
        else if (in && keyvalue(l, k, v) && iequal(k, key ? key : ""))
        {
            value = v;
            break;
        }
    }
    std::snprintf(out, size, "%s", value.c_str());
    return (int)std::strlen(out);
}

bool PPRO_writestring(const char* section, const char* key, const char* value)
{
    if (!section || !key) return false;
    std::vector<std::string> lines = readlines();
    std::string entry = std::string(key) + "=" + (value ? value : "");
    bool in = false, done = false;
    // Where a new entry would go: just past the section's header or its last line that is not
    // blank. With the header at 0, an entry at 1 and a blank line at 2, it is 2, so the new entry
    // lands before the blank line. npos means the section was not found.
    size_t sectionend = std::string::npos;
    std::string name, k, v;
    for (size_t i = 0; i < lines.size() && !done; i++)
    {
        if (sectionname(lines[i], name))
        {
            if (in) break;
            in = iequal(name, section);
            if (in) sectionend = i + 1;
        }
        else if (in)
        {
            if (keyvalue(lines[i], k, v) && iequal(k, key))
            {
                // The whole line is replaced, so the key takes the caller's spelling.
                lines[i] = entry;
                done = true;
            }
            else if (!trim(lines[i]).empty())
                sectionend = i + 1;
        }
    }
    if (!done)
    {
        if (sectionend == std::string::npos)
        {
            std::string header = std::string(section);
            header.insert(header.begin(), '[');
            header.push_back(']');
            lines.push_back(header);
            lines.push_back(entry);
        }
        else
            lines.insert(lines.begin() + (long)sectionend, entry);
    }
    std::error_code ec;
    std::filesystem::path p(PPRO_path());
    // The error code keeps this call from throwing; the result is not tested here, and the open
    // below decides whether the write can go on.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    // Written aside and renamed: a kill half way leaves every section as it was.
    const std::string path = p.string();
    FILE* o = PSYS_openaside(path.c_str(), "wt");
    if (!o) return false;
    bool ok = true;
    // The print stands before "&& ok", so each line is still attempted after a failure, and one
    // failure keeps ok false for PSYS_closeaside.
    for (const std::string& l : lines) ok = std::fprintf(o, "%s\n", l.c_str()) >= 0 && ok;
    return PSYS_closeaside(o, path.c_str(), ok);
}
