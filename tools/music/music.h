// The show's music generator: synthesised samples and patterns written by code, assembled into a
// 4-channel "M.K." module of exactly 80,264 bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace music {

constexpr uint32_t kModuleBytes = 80264;
constexpr int kPatterns = 20;
constexpr int kSongLength = 33;
constexpr int kChannels = 4;
constexpr int kRows = 64;

struct Sample {
    std::string name;
    std::vector<int8_t> data;  // even length
    uint8_t volume = 64;
    uint32_t loop_start = 0;  // bytes, at least 1 in a loop; loop_length 0 = no loop
    uint32_t loop_length = 0;
};

// Sample numbers (1-based, as the patterns name them).
enum Instrument : uint8_t {
    kKick = 1,
    kSnare,
    kHatClosed,
    kHatOpen,
    kCrash,
    kBass,
    kPadMajor,
    kPadMinor,
    kLead,
    kPluck,
    kBell,
    kTom,
    kChoir,
    kFlute,
    kInstrumentCount = kFlute
};

struct Cell {
    uint8_t sample = 0;
    uint8_t note = 0;  // 1..36 (C-1 .. B-3), 0 = none
    uint8_t effect = 0;
    uint8_t parameter = 0;
};
using Pattern = std::vector<Cell>;  // kRows * kChannels, row by row

// All samples; the data of every sample together fills the module to its exact size.
std::vector<Sample> make_samples(uint32_t sample_bytes);
// The 20 patterns and the 33-entry order list.
std::vector<Pattern> make_patterns();
std::vector<uint8_t> make_order();

}  // namespace music
