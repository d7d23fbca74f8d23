// The music module as the loader leaves it: song data, converted patterns and the sample table.
// Filled once by load_module; read by the player, the mixer and the card's voice start.
#pragma once
#include <cstdint>

#include "pc/pc.h"

constexpr uint16_t kMaxChannels = 8;
constexpr uint16_t kMaxSamples = 31;
constexpr uint16_t kRowsPerPattern = 64;
constexpr uint16_t kCellBytes = 4;

struct SampleEntry {
    uint16_t length = 0;         // bytes; a looping sample in main memory is cut to its loop end
    uint8_t finetune = 0;        // 0..15, a row of period_table
    uint8_t default_volume = 0;  // 0..64
    uint16_t loop_start = 0;     // bytes
    uint16_t loop_length = 0;    // bytes
    uint8_t looped = 0;          // loop length of 3 or more
    FarPtr data_window{};  // main memory: segment of the 64 KB window (offset 0); null = no data
    uint16_t start_offset = 0;  // main memory: first data byte in the window = 65536 - length
    uint32_t card_start = 0;    // on-board addresses (Gravis Ultrasound)
    uint32_t card_loop_start = 0;
    uint32_t card_end = 0;
};

extern SampleEntry sample_table[kMaxSamples];
extern uint16_t sample_count;   // 31 or 15
extern uint16_t channel_count;  // 4, 6 or 8
extern uint8_t song_length;     // 0 = nothing loaded: the player stays silent
extern uint8_t order_list[128];
extern uint8_t pattern_count;
// One block of channel_count * 256 bytes per pattern, converted cells (sample, note, effect,
// parameter), row after row.
extern FarPtr pattern_table[256];

// Reads the module at byte offset of the file at path; 1 on success, 0 when the module was
// refused (nothing of it is then kept and the player stays silent). load_report says why.
uint16_t load_module(const char* path, uint32_t offset);

// Why the last load_module refused its module. The program itself plays on silent and says
// nothing; the tools and hosts tell the user.
enum class LoadFault : uint8_t {
    none,
    cannot_open,      // system_error: the system's error number
    not_seekable,     // a pipe or a terminal: the loader must seek
    truncated,        // the file ends at at_byte of the module's expected bytes
    sample_too_long,  // sample (1-based) is longer than 65,534 bytes
    order_entry_255,  // the pattern count would wrap to 0
    song_length_zero,
    implausible,  // a file without a signature that is no 15-sample module: what says why
    out_of_memory,
};
struct LoadReport {
    LoadFault fault = LoadFault::none;
    int system_error = 0;
    uint32_t at_byte = 0;
    uint32_t expected = 0;
    uint16_t sample = 0;
    const char* what = "";
};
extern LoadReport load_report;

// Empties the tables as before any load, without freeing memory (for a loader run on a
// stand-in PC that goes away).
void forget_module();

// Channels of a known signature at offset 1080 (case-insensitive), 0 for any other four bytes.
uint16_t signature_channels(const char* four_bytes);
