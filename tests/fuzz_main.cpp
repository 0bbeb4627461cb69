// fuzz_main.cpp: the entry of the coverage-guided fuzzer (libFuzzer, built with clang by
// `make fuzz`, run by tests/fuzz_run.sh). The target is named by GW_FUZZ_TARGET; GW_FUZZ_CONTENT
// and GW_FUZZ_KIT give the sample tree and the conversion kit the scratch folder is made from.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzztargets.h"

namespace fs = std::filesystem;

namespace
{
const FuzzTarget* target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // GW_FUZZ_LIST: the target names, one a line, and nothing else.
    if (std::getenv("GW_FUZZ_LIST"))
    {
        for (const FuzzTarget& t : FUZZ_targets()) std::printf("%s\n", t.name);
        std::exit(0);
    }
    const char* name = std::getenv("GW_FUZZ_TARGET");
    const char* content = std::getenv("GW_FUZZ_CONTENT");
    const char* kit = std::getenv("GW_FUZZ_KIT");
    target = FUZZ_find(name);
    if (!target || !content)
    {
        std::fprintf(stderr, "gwfuzz: GW_FUZZ_TARGET names no target or GW_FUZZ_CONTENT is not set\n");
        std::exit(2);
    }
    // GW_FUZZ_SEEDS: the target's seeds are written to that folder (made from the tree as it
    // stands, before the scratch folder is entered) and the program ends.
    std::string seeddir;
    if (const char* s = std::getenv("GW_FUZZ_SEEDS")) seeddir = fs::absolute(s).string();
    if (!FUZZ_setup(content, kit ? kit : ""))
    {
        std::fprintf(stderr, "gwfuzz: cannot make the scratch folder from %s\n", content);
        std::exit(2);
    }
    if (!seeddir.empty())
    {
        std::vector<std::vector<uint8_t>> seeds = FUZZ_seeds(*target, content);
        fs::create_directories(seeddir);
        for (size_t i = 0; i < seeds.size(); i++)
            std::ofstream(fs::path(seeddir) / ("seed" + std::to_string(i)), std::ios::binary)
                .write((const char*)seeds[i].data(), (std::streamsize)seeds[i].size());
        std::printf("gwfuzz: %zu seeds of %s in %s\n", seeds.size(), target->name, seeddir.c_str());
        std::exit(seeds.empty() ? 1 : 0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    target->run(data, size);
    return 0;
}
