// fuzztargets.h: the fuzz targets, one per reader of the content tree and one for the network
// message handler. Each takes arbitrary bytes as the file (or the messages) it reads; a fault
// shows as a sanitizer report or a crash. The same table serves the coverage-guided fuzzer
// (built with clang) and the replay driver the tests run (built with the ordinary compiler).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzTarget
{
    const char* name;
    // Feeds one input to the reader; the state it leaves is cleared before it returns.
    void (*run)(const uint8_t* data, size_t size);
    // Files of the sample tree that seed it: path fragments, a file matching when its path below
    // the tree ends with one of them (compared case-blind). Empty when the seeds are made.
    std::vector<std::string> samples;
    // At most this many sample files (sorted by path) seed it; 0 for all.
    int maxsamples;
    // Seeds made from the sample tree (or by the senders) instead of copied: each one's bytes.
    std::vector<std::vector<uint8_t>> (*makeseeds)(const std::string& contentdir);
};

// Every target.
const std::vector<FuzzTarget>& FUZZ_targets();
// The target of that name, null when none.
const FuzzTarget* FUZZ_find(const char* name);
// Makes a scratch working folder (below the system's temporary folder) holding the conversion
// kit and the sample files the readers open by fixed names, and enters it; called once per
// process before any input. contentdir is the sample tree, kitdir the conversion kit.
bool FUZZ_setup(const std::string& contentdir, const std::string& kitdir);
// The seeds of a target: its sample files' bytes and the seeds it makes.
std::vector<std::vector<uint8_t>> FUZZ_seeds(const FuzzTarget& t, const std::string& contentdir);
