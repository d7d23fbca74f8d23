// What the hosts write: PNG pictures, WAV sound, CRC-32 hashes of frames.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace host {

class OutputFile;

uint32_t crc32(const uint8_t* data, size_t size);

// The frame as 8-bit RGB (6-bit DAC components widened as (c << 2) | (c >> 4)); black when
// blanked.
void frame_rgb(const platform::Frame& frame, std::vector<uint8_t>& rgb);

// Rows of 8-bit RGB handed out one at a time, so a picture need not be held whole; null when
// the row cannot be had.
using RowSource = const uint8_t* (*)(void* context, int row);

bool write_png(const std::string& path, const uint8_t* rgb, int width, int height);
// Writes into an open output; throws OutputError.
void write_png(OutputFile& out, const uint8_t* rgb, int width, int height);
void write_png(OutputFile& out, int width, int height, RowSource rows, void* context);
// Nearest-neighbour enlargement by an integer factor.
std::vector<uint8_t> scale_rgb(const std::vector<uint8_t>& rgb, int width, int height, int factor);

// The 44-byte header of 16-bit PCM WAV with data_bytes of samples behind it.
std::array<uint8_t, 44> wav_header(uint32_t data_bytes, int rate, int channels);
// The most sample bytes a WAV file's 32-bit sizes can state.
constexpr uint64_t kWavMaxDataBytes = 0xFFFFFFFFull - 36;

class WavWriter {
public:
    bool open(const std::string& path, int rate, int channels);
    // A write that fails or would pass the WAV size limit makes close() report failure.
    void write(const int16_t* samples, size_t count);
    bool close();
    ~WavWriter();

private:
    std::FILE* file_ = nullptr;
    uint64_t data_bytes_ = 0;
    int rate_ = 0;
    int channels_ = 0;
    bool failed_ = false;
};

}  // namespace host
