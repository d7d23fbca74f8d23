/*
 * Writes a header for zero bytes to hold its place, appends samples as they come, then overwrites
 * the header in finish, once the size is known.
 */
#include "frontend/common/wav_sink.h"

#include "frontend/common/media.h"

namespace host {

namespace {
constexpr int kChannels = 2;
}

WavSink::WavSink(const std::string& path) {
    out_.open(path);
    const auto header = wav_header(0, platform::Machine::kAudioRate, kChannels);
    out_.write(header.data(), header.size());
}

void WavSink::sound(const int16_t* samples, size_t count, uint64_t) {
    // Tested before writing, so data_bytes_ counts just accepted samples, two bytes each.
    if (data_bytes_ + count * 2 > kWavMaxDataBytes)
        throw OutputError{"cannot write " + out_.path() + ": the sound is too long for a WAV file"};
    out_.write(samples, count * 2);
    data_bytes_ += count * 2;
}

void WavSink::finish(bool) {
    const auto header = wav_header(uint32_t(data_bytes_), platform::Machine::kAudioRate, kChannels);
    out_.seek(0);
    out_.write(header.data(), header.size());
    out_.commit();
}

}  // namespace host
