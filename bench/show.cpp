// The whole show on the headless host: frames per second with no output asked and with the
// per-frame hashes. Each run gets a fresh process, as each start of the program is a fresh load
// of its data.
#include <benchmark/benchmark.h>

#include <chrono>

#include "frontend/common/recorder.h"

namespace {

uint64_t run_show_once(bool hashes) {
    host::RecorderOptions o;
    o.answers = {'4'};
    if (hashes) o.hashes = "/dev/null";
    o.program_path = UNCHAINED_BINARY_DIR "/unchained-record";
    return host::frames_in_fresh_process(o);
}

void BM_WholeShow(benchmark::State& state, bool hashes) {
    uint64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const uint64_t run = run_show_once(hashes);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (run == 0) {
            state.SkipWithError("the show did not run to its end");
            return;
        }
        frames += run;
    }
    state.counters["frames"] =
        benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_WholeShow, no_output, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_WholeShow, hashes, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
