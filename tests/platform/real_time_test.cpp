// The real-time clock on a scripted host clock: every sleep wakes up late, and every pass of a
// busy-wait costs a little host time, as on a loaded machine.
#include <gtest/gtest.h>

#include "core/state.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "platform/vga.h"
#include "sound/sound.h"
#include "tests/support/test_machine.h"

namespace {

platform::Picos g_host = 0;
platform::Picos g_oversleep = 0;
platform::Picos host_clock() {
    g_host += 200'000;  // each look at the clock costs 0.2 us
    return g_host;
}
void host_sleep(platform::Picos duration) { g_host += duration + g_oversleep; }

platform::Machine* g_machine = nullptr;
std::vector<int64_t> g_hook_lines;
void record_line() {
    const int64_t dots = platform::VgaTiming::dots_at(g_machine->now());
    g_hook_lines.push_back((dots / platform::VgaTiming::kDotsPerLine) % platform::VgaTiming::kLinesPerFrame);
}

TEST(RealTime, LateWakeUpsNeverCostTheRetraceInterruptAFrame) {
    for (platform::Picos oversleep : {platform::Picos(0), platform::Picos(80'000'000), platform::Picos(900'000'000)}) {
        g_host = 0;
        g_oversleep = oversleep;
        test::ScriptHost host;
        platform::MachineConfig config;
        config.clock = platform::ClockMode::Real;
        config.collect_audio = false;
        config.host_clock = host_clock;
        config.host_sleep = host_sleep;
        platform::Machine machine(host, config);
        machine.make_current();
        g_machine = &machine;
        ASSERT_EQ(sound_setup(kDeviceNone, 0, 7, 0), 1);
        set_unchained_mode();
        g_hook_lines.clear();
        frame_hook = record_line;
        ASSERT_EQ(sound_start(21000), 1);
        uint16_t waits = 0;
        for (int i = 0; i < 200; ++i) {
            wait_ticks_then_clear();
            ++waits;
        }
        // One interrupt per frame, each inside its retrace, however late the host wakes up.
        EXPECT_EQ(g_hook_lines.size(), size_t(waits)) << "oversleep " << oversleep;
        for (int64_t line : g_hook_lines) {
            EXPECT_GE(line, 412) << "oversleep " << oversleep;
            EXPECT_LT(line, 414) << "oversleep " << oversleep;
        }
        sound_stop();
        frame_hook = empty_hook;
    }
}

}  // namespace
