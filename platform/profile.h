// profile.h: the user's profile strings, kept by section and key in an ini file: the file named by
// PLATFORM_PROFILE, else "profile.ini" in the user's configuration folder
// ($XDG_CONFIG_HOME/grimward, else ~/.config/grimward).
#pragma once
#include <cstddef>

// Reads the value of key in section (both matched ignoring case) into out, cut to size - 1
// characters; the default when the file, the section or the key is missing. Returns the length.
// Called by programs at start-up to recall a choice.
int PPRO_getstring(const char* section, const char* key, const char* fallback, char* out, size_t size);
// Writes key = value into section, adding the section or the key when missing and keeping every
// other line. Returns false when the file cannot be written. Called when the user makes a choice.
bool PPRO_writestring(const char* section, const char* key, const char* value);
// The path of the profile file in use; called by tests and messages.
const char* PPRO_path();
