// sampleworld.h: a sample world loaded as a level starts, in a copy of the content tree made the
// working folder, so that what the load and the test write lands in the copy.
#pragma once
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "game/start.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testutil
{
// The content tree copied to a temp folder named `name` and this process's id, worked in (its
// "debug.log" open) until the copy goes out of scope; it then goes back and removes the folder.
struct ContentCopy
{
    std::filesystem::path old, dir;
    explicit ContentCopy(const std::string& name)
        : old(std::filesystem::current_path()),
          dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(dir);
        std::filesystem::copy(GW_CONTENT_DIR, dir, std::filesystem::copy_options::recursive);
        std::filesystem::current_path(dir);
        LOG_open("debug.log");
        MATHS_buildsintable();
    }
    ~ContentCopy()
    {
        LOG_close();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    ContentCopy(const ContentCopy&) = delete;
    ContentCopy& operator=(const ContentCopy&) = delete;
};

// Runs the level's load stages for `world` with the game's defaults, as player `player` of a game
// of `players` (0: not a network game).
inline void loadsampleworld(const char* world, int players = 0, int player = 1)
{
    START_setgamedefaults();
    std::snprintf(worldname, sizeof worldname, "%s", world);
    networked = players;
    playerno = player;
    START_InitLevelA();
    START_InitLevelB();
    START_InitLevelC();
    START_InitLevelD();
}
} // namespace testutil
