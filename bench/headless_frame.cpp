// What the headless host pays per displayed frame: composing the picture from the planes and
// hashing it, and a whole silent run of the program in virtual time.
#include <benchmark/benchmark.h>

#include "display/vga.h"
#include "frontend/common/media.h"
#include "frontend/common/recorder.h"
#include "pc/pc.h"
#include "platform/vga.h"

namespace {

struct QuietHost : platform::Host {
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
    for (int p = 0; p < 4; ++p)
        for (uint32_t o = 0; o < 16000; ++o) machine.vga().set_plane(p, uint16_t(o), uint8_t(o * 7 + p));
    platform::Frame frame;
    for (auto _ : state) {
        machine.vga().compose(frame);
        benchmark::DoNotOptimize(host::crc32(frame.pixels.data(), frame.pixels.size()));
        benchmark::DoNotOptimize(host::crc32(frame.dac.data(), frame.dac.size()));
    }
}
BENCHMARK(BM_ComposeAndHash);

void BM_ComposeHashAndRgb(benchmark::State& state) {
    QuietHost host;
    platform::Machine machine(host);
    machine.make_current();
    set_unchained_mode();
    platform::Frame frame;
    std::vector<uint8_t> rgb;
    for (auto _ : state) {
        machine.vga().compose(frame);
        benchmark::DoNotOptimize(host::crc32(frame.pixels.data(), frame.pixels.size()));
        host::frame_rgb(frame, rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_ComposeHashAndRgb);

// The whole show with no sound card, hashing every frame; reports the cost per frame.
void BM_WholeSilentShow(benchmark::State& state) {
    uint64_t frames = 0;
    for (auto _ : state) {
        host::RecorderOptions o;
        o.answers = {'4'};
        o.hashes = "/dev/null";
        o.progress = false;
        o.program_path = UNCHAINED_BINARY_DIR "/unchained-record";
        host::Recorder r(o);
        r.run();
        frames += r.frames();
    }
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    state.counters["per_frame_us"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert) ;
}
BENCHMARK(BM_WholeSilentShow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
