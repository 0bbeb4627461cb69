// testutil.h: small helpers shared by the test files.
#pragma once
#include <filesystem>
#include <fstream>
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
} // namespace testutil
