// Rendering a whole song to 8-bit unsigned mono at 21276 Hz: `unchained-mod render` against a
// widely used tracker library (libxmp, loaded at run time as the reference). Modules: the
// show's own, and a long one made from it (all 128 positions). Items are output samples, so
// the two can be compared per second of sound even though their tick rates differ (the show
// ticks at 70 Hz; the library at the module's tempo).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <xmp.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kShow = UNCHAINED_SOURCE_DIR "/data/music.mod";
const std::string kTool = UNCHAINED_BINARY_DIR "/unchained-mod";
constexpr int kRate = 21276;

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The show's module with its order list filled: 128 positions cycling through the patterns.
const std::string& long_module() {
    static const std::string path = [] {
        std::vector<uint8_t> m = read_file(kShow);
        const std::string p = "/tmp/unchained-bench-long.mod";
        if (m.size() > 1084) {
            m[950] = 128;
            for (int i = 0; i < 128; ++i) m[size_t(952 + i)] = uint8_t(i % 20);
            std::ofstream(p, std::ios::binary)
                .write(reinterpret_cast<const char*>(m.data()), std::streamsize(m.size()));
        }
        return p;
    }();
    return path;
}

const std::string& module_for(int which) { return which == 0 ? kShow : long_module(); }

long wav_samples(const std::string& path) {
    const std::vector<uint8_t> w = read_file(path);
    return w.size() > 44 ? long(w.size() - 44) : 0;
}

void BM_UnchainedModRender(benchmark::State& state) {
    const std::string& module = module_for(int(state.range(0)));
    const std::string out = "/tmp/unchained-bench-ours.wav";
    const std::string command = kTool + " render " + module + " -o " + out + " --rate 21000";
    long samples = 0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("unchained-mod render failed");
            return;
        }
        samples = wav_samples(out);
    }
    state.SetItemsProcessed(state.iterations() * samples);
    state.counters["audio_s"] = double(samples) / kRate;
}

struct Library {
    void* handle = dlopen("libxmp.so.4", RTLD_NOW);
    decltype(&xmp_create_context) create =
        handle ? (decltype(create))dlsym(handle, "xmp_create_context") : nullptr;
    decltype(&xmp_load_module) load =
        handle ? (decltype(load))dlsym(handle, "xmp_load_module") : nullptr;
    decltype(&xmp_start_player) start =
        handle ? (decltype(start))dlsym(handle, "xmp_start_player") : nullptr;
    decltype(&xmp_play_buffer) play =
        handle ? (decltype(play))dlsym(handle, "xmp_play_buffer") : nullptr;
    decltype(&xmp_end_player) end =
        handle ? (decltype(end))dlsym(handle, "xmp_end_player") : nullptr;
    decltype(&xmp_release_module) release =
        handle ? (decltype(release))dlsym(handle, "xmp_release_module") : nullptr;
    decltype(&xmp_free_context) free =
        handle ? (decltype(free))dlsym(handle, "xmp_free_context") : nullptr;
    bool ok() const { return create && load && start && play && end && release && free; }
};

// The library's side of the comparison, run as a process of its own like the tool: load the
// file, render one pass, write the sound. Returns the exit status.
int xmp_render(const char* module, const char* out) {
    const Library xmp;
    if (!xmp.ok()) return 3;
    xmp_context ctx = xmp.create();
    if (xmp.load(ctx, const_cast<char*>(module)) != 0) return 2;
    xmp.start(ctx, kRate, XMP_FORMAT_8BIT | XMP_FORMAT_UNSIGNED | XMP_FORMAT_MONO);
    std::vector<uint8_t> sound(44, 0);
    uint8_t buffer[4096];
    while (xmp.play(ctx, buffer, sizeof buffer, 1) == 0)
        sound.insert(sound.end(), buffer, buffer + sizeof buffer);
    xmp.end(ctx);
    xmp.release(ctx);
    xmp.free(ctx);
    FILE* f = std::fopen(out, "wb");
    if (!f) return 1;
    std::fwrite(sound.data(), 1, sound.size(), f);
    return std::fclose(f) == 0 ? 0 : 1;
}

std::string self_path;

void BM_LibxmpRender(benchmark::State& state) {
    const std::string& module = module_for(int(state.range(0)));
    const std::string out = "/tmp/unchained-bench-xmp.wav";
    const std::string command = self_path + " --xmp-render " + module + " " + out;
    long samples = 0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("libxmp render failed (libxmp.so.4 missing?)");
            return;
        }
        samples = wav_samples(out);
    }
    state.SetItemsProcessed(state.iterations() * samples);
    state.counters["audio_s"] = double(samples) / kRate;
}

}  // namespace

// Argument 0: the show's module; 1: the long module.
BENCHMARK(BM_UnchainedModRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibxmpRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--xmp-render") return xmp_render(argv[2], argv[3]);
    self_path = argv[0];
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
