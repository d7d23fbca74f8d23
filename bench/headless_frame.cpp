// What the headless host pays per displayed frame: composing the picture from the planes,
// hashing it, and converting it to RGB. The whole show is in show.cpp.
#include <benchmark/benchmark.h>

#include "display/vga.h"
#include "frontend/common/media.h"
#include "pc/pc.h"
#include "platform/vga.h"

namespace {

struct QuietHost : platform::Host {
    // Answers a key request with 27, the Esc code, so no benchmark can sit waiting for input.
    int read_key() override { return 27; }
};

void BM_ComposeAndHash(benchmark::State& state) {
    QuietHost host;
    platform::MachineConfig config;
    config.sound_cards = false;
    platform::Machine machine(host, config);
    machine.make_current();
    set_unchained_mode();
    set_max_scan_line(1);
    // Fills 16000 offsets in each of four planes, 64000 bytes or one 320 x 200 picture. The value
    // wraps at 256: offset 40 in plane 1 gets 281 - 256 = 25.
    for (int p = 0; p < 4; ++p)
        for (uint32_t o = 0; o < 16000; ++o)
            machine.vga().set_plane(p, uint16_t(o), uint8_t(o * 7 + p));
    platform::Frame frame;
    for (auto _ : state) {
        machine.vga().compose(frame);
        benchmark::DoNotOptimize(host::crc32(frame.pixels.data(), frame.pixels.size()));
        benchmark::DoNotOptimize(host::crc32(frame.dac.data(), frame.dac.size()));
    }
}
BENCHMARK(BM_ComposeAndHash);

// Differs from the benchmark above in more than the RGB step: the DAC is not hashed, the planes
// are not filled and the sound cards keep their default setting.
void BM_ComposeHashAndRgb(benchmark::State& state) {
    QuietHost host;
    platform::Machine machine(host);
    machine.make_current();
    set_unchained_mode();
    platform::Frame frame;
    // Declared outside the loop so that its storage can be reused from one iteration to the next.
    std::vector<uint8_t> rgb;
    for (auto _ : state) {
        machine.vga().compose(frame);
        benchmark::DoNotOptimize(host::crc32(frame.pixels.data(), frame.pixels.size()));
        host::frame_rgb(frame, rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_ComposeHashAndRgb);

}  // namespace

BENCHMARK_MAIN();
