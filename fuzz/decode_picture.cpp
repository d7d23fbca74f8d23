// libFuzzer target: decode_picture on arbitrary records, in both palette modes and with any
// range of entries. The first three input bytes choose the mode and the range; the rest is the
// record, read from a buffer of exactly its size.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/state.h"
#include "display/picture.h"
#include "platform/machine.h"

namespace {

struct QuietHost : platform::Host {
    int read_key() override { return 27; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietHost host;
    static platform::Machine machine(host, [] {
        platform::MachineConfig config;
        config.collect_audio = false;
        config.sound_cards = false;
        return config;
    }());
    machine.make_current();
    if (size < 3) return 0;
    const bool direct = data[0] & 1;
    fade_first = uint16_t(data[1] | (data[0] >> 1) << 8);
    fade_count = uint16_t(data[2] + (data[0] & 2 ? 1 : 0));  // 0..256
    std::vector<uint8_t> record(data + 3, data + size);
    std::vector<uint8_t> palette(768);
    std::vector<uint8_t> pixels(kPicturePixels);
    const uint8_t result = decode_picture(record.data(), direct ? nullptr : palette.data(),
                                          pixels.data(), uint32_t(record.size()));
    if (result != 0 && result != kPictureTagMissing) __builtin_trap();
    return 0;
}
