// What the window host pays per shown frame on SDL's offscreen driver: the colour conversion,
// the upload, the scaling and the present, for each scaling mode at two window sizes; and a
// frame that did not change, which is neither converted nor uploaded.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "frontend/sdl/window_host.h"
#include "platform/machine.h"

namespace {

void BM_WindowFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    {
        host::WindowOptions options;
        options.scaling = host::Scaling(state.range(0));
        options.width = int(state.range(1));
        options.height = int(state.range(2));
        const bool changing = state.range(3) != 0;
        host::Terminal terminal;
        host::WindowHost window(options, terminal);
        platform::MachineConfig config;
        config.sound_cards = false;
        config.collect_audio = false;
        platform::Machine machine(window, config);
        window.attach(machine);
        machine.make_current();
        window.video_mode_set(0x13);
        platform::Frame frames[2];
        for (int f = 0; f < 2; ++f) {
            for (size_t i = 0; i < frames[f].pixels.size(); ++i)
                frames[f].pixels[i] = uint8_t(i * 7 + size_t(f) * 13);
            for (size_t i = 0; i < frames[f].dac.size(); ++i) frames[f].dac[i] = uint8_t(i % 64);
        }
        uint64_t n = 0;
        for (auto _ : state) {
            platform::Frame& frame = frames[changing ? n & 1 : 0];
            frame.number = n++;
            window.frame_composed(frame);
        }
        state.counters["presented"] = double(window.frames_presented());
    }
    SDL_Quit();
}
// scaling (0 sharp, 1 integer, 2 nearest), window width, height, picture changing each frame
BENCHMARK(BM_WindowFrame)
    ->ArgNames({"scaling", "w", "h", "changing"})
    ->Args({0, 640, 480, 1})
    ->Args({1, 640, 480, 1})
    ->Args({2, 640, 480, 1})
    ->Args({0, 1280, 1024, 1})
    ->Args({1, 1280, 1024, 1})
    ->Args({2, 1280, 1024, 1})
    ->Args({0, 640, 480, 0});

}  // namespace

BENCHMARK_MAIN();
