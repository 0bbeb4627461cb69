// fuzz_replay.cpp: the fuzz targets without the fuzzer, built with the ordinary compiler; the
// tests run it.
//   fuzz_replay <content> <kit> <saved>   feeds every target its seeds (taken from the sample
//                                         tree) and every input saved in <saved>/<target>/
// A fault shows as a crash or a sanitizer report; otherwise it prints what it fed each target and
// ends with 0 (1 when a target has no seeds: its sample files are gone).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzztargets.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: fuzz_replay <content> <kit> <saved>\n");
        return 2;
    }
    const std::string content = fs::absolute(argv[1]).string(), kit = fs::absolute(argv[2]).string();
    const fs::path saveddir = fs::absolute(argv[3]);
    if (!FUZZ_setup(content, kit))
    {
        std::fprintf(stderr, "fuzz_replay: cannot make the scratch folder from %s\n", content.c_str());
        return 1;
    }
    int failed = 0;
    for (const FuzzTarget& t : FUZZ_targets())
    {
        std::vector<std::vector<uint8_t>> inputs = FUZZ_seeds(t, content);
        const size_t seeds = inputs.size();
        if (!seeds)
        {
            std::fprintf(stderr, "fuzz_replay: target %s has no seeds\n", t.name);
            failed = 1;
        }
        std::vector<fs::path> saved;
        std::error_code e;
        for (auto it = fs::directory_iterator(saveddir / t.name, e); !e && it != fs::directory_iterator();
             it.increment(e))
            if (it->is_regular_file()) saved.push_back(it->path());
        std::sort(saved.begin(), saved.end());
        for (const fs::path& p : saved)
        {
            std::ifstream in(p, std::ios::binary);
            inputs.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        for (const auto& input : inputs) t.run(input.data(), input.size());
        std::printf("%-14s %3zu seeds, %3zu saved inputs\n", t.name, seeds, saved.size());
    }
    return failed;
}
