// A WAV file written as it is rendered: the samples stream to a temporary file beside the
// output, and only a complete file, with a header that matches its data, takes the output's
// name. Every write is checked; a failed or abandoned file is removed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace modtool {

// Bytes a WAV file may hold in all: its sizes are 32-bit.
constexpr uint64_t kWavLimit = 0xFFFFFFFFull;
constexpr uint64_t kWavHeaderBytes = 44;

class WavOut {
public:
    WavOut() = default;
    WavOut(const WavOut&) = delete;
    WavOut& operator=(const WavOut&) = delete;
    ~WavOut();  // abandons a file not finished

    // bits 8 (unsigned) or 16 (signed, little-endian). False with error set.
    bool open(const std::string& path, uint32_t rate, uint16_t channels, uint16_t bits);
    bool write(const void* bytes, size_t count);
    // Writes the sizes and gives the file its name; false with error set (the file is removed).
    bool finish();
    void abandon();

    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string temp_;  // empty: writing to path_ itself (a device or a pipe)
    uint64_t data_bytes_ = 0;
    std::string error_;
};

}  // namespace modtool
