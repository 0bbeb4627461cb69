// testutil.h: small helpers shared by the test files.
#pragma once
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testutil
{
// The whole content of a file as bytes; empty when it cannot be read.
inline std::string readfile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// True only when GW_UPDATE_GOLDEN is exactly "1": the golden images in the source tree are then
// rewritten from this run. Any other value (0 included) compares against them.
inline bool updategolden()
{
    const char* v = std::getenv("GW_UPDATE_GOLDEN");
    return v && std::strcmp(v, "1") == 0;
}
// Runs `work` in a child process under the platform's kill setting (PLATFORM_KILLWRITE, e.g.
// "open:creaturestate.txt"), as a kill -9 at that moment would; true when the child was killed
// there. The parent's files are then as the kill left them.
template <class Work> bool killedat(const char* setting, Work work)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        setenv("PLATFORM_KILLWRITE", setting, 1);
        work();
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
#ifdef GW_BINARY_DIR
// Where a test leaves the pictures a person looks at (the build folder's "shots"); made on use.
inline std::filesystem::path shotpath(const char* name)
{
    const std::filesystem::path dir = std::filesystem::path(GW_BINARY_DIR) / "shots";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir / name;
}
#endif
} // namespace testutil
