// testutil.h: small helpers shared by the test files.
#pragma once
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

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
