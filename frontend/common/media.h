// What the hosts write: PNG pictures, WAV sound, CRC-32 hashes of frames.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace host {

uint32_t crc32(const uint8_t* data, size_t size);

// The frame as 8-bit RGB (6-bit DAC components widened as (c << 2) | (c >> 4)); black when
// blanked.
void frame_rgb(const platform::Frame& frame, std::vector<uint8_t>& rgb);

bool write_png(const std::string& path, const uint8_t* rgb, int width, int height);
// Nearest-neighbour enlargement by an integer factor.
std::vector<uint8_t> scale_rgb(const std::vector<uint8_t>& rgb, int width, int height, int factor);

class WavWriter {
public:
    bool open(const std::string& path, int rate, int channels);
    void write(const int16_t* samples, size_t count);
    bool close();
    ~WavWriter();

private:
    std::FILE* file_ = nullptr;
    uint32_t data_bytes_ = 0;
    int rate_ = 0;
    int channels_ = 0;
};

}  // namespace host
