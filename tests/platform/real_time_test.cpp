// The real-time clock on a scripted host clock: every sleep wakes up late, and every pass of a
// busy-wait costs a little host time, as on a loaded machine.
#include <gtest/gtest.h>

#include "core/demo.h"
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

// A machine on the scripted host clock, which starts again at 0.
platform::MachineConfig scripted(platform::ClockMode clock, platform::Picos oversleep = 0) {
    g_host = 0;
    g_oversleep = oversleep;
    platform::MachineConfig config;
    config.clock = clock;
    config.collect_audio = false;
    config.host_clock = host_clock;
    config.host_sleep = host_sleep;
    return config;
}

platform::Machine* g_machine = nullptr;
std::vector<int64_t> g_hook_lines;
void record_line() {
    const int64_t dots = platform::VgaTiming::dots_at(g_machine->now());
    g_hook_lines.push_back((dots / platform::VgaTiming::kDotsPerLine) %
                           platform::VgaTiming::kLinesPerFrame);
}

TEST(RealTime, LateWakeUpsNeverCostTheRetraceInterruptAFrame) {
    for (platform::Picos oversleep :
         {platform::Picos(0), platform::Picos(80'000'000), platform::Picos(900'000'000)}) {
        test::ScriptHost host;
        platform::Machine machine(host, scripted(platform::ClockMode::Real, oversleep));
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

// A viewer who takes a minute over the dialogue: the host's clock runs on while the key is
// awaited, and frame numbers are recorded against the host's clock.
struct SlowViewer : test::ScriptHost {
    platform::Picos key_time = 0;
    std::vector<platform::Picos> frame_host_times;
    std::vector<platform::Picos> frame_times;
    int read_key() override {
        g_host += 60 * platform::kPicosPerSecond;
        key_time = g_host;
        return '4';
    }
    void frame_composed(const platform::Frame& frame) override {
        frame_host_times.push_back(g_host);
        frame_times.push_back(frame.time);
        if (frame.number == 150) throw platform::ProgramExit{0};
    }
};

std::vector<platform::Picos> frames_after_key(platform::ClockMode clock) {
    SlowViewer host;
    platform::Machine machine(host, scripted(clock));
    machine.make_current();
    try {
        demo_main();
    } catch (const platform::ProgramExit&) {
    }
    std::vector<platform::Picos> after;
    for (size_t i = 0; i < host.frame_times.size(); ++i)
        after.push_back(clock == platform::ClockMode::Real
                            ? host.frame_host_times[i] - host.key_time
                            : host.frame_times[i]);
    return after;
}

TEST(RealTime, AMinuteAtTheDialogueCostsTheShowNoTime) {
    const std::vector<platform::Picos> usual = frames_after_key(platform::ClockMode::Virtual);
    const std::vector<platform::Picos> slow = frames_after_key(platform::ClockMode::Real);
    ASSERT_EQ(usual.size(), 151u);
    ASSERT_EQ(slow.size(), usual.size());
    // Each frame is shown when the show's own timeline says, counted from the key: not in a
    // rush to catch up with the minute spent at the dialogue.
    const platform::Picos frame = platform::kPicosPerSecond * 1000 / 70086;
    for (size_t i = 0; i < usual.size(); i += 10) {
        EXPECT_GE(slow[i], usual[i] - frame) << "frame " << i;
        EXPECT_LE(slow[i], usual[i] + frame) << "frame " << i;
    }
}

struct FrameTimes : test::ScriptHost {
    std::vector<platform::Picos> host_times, machine_times;
    void frame_composed(const platform::Frame& frame) override {
        host_times.push_back(g_host);
        machine_times.push_back(frame.time);
    }
};

TEST(RealTime, APauseStopsTheClock) {
    FrameTimes host;
    platform::Machine machine(host, scripted(platform::ClockMode::Real));
    machine.make_current();
    set_unchained_mode();
    while (host.machine_times.size() < 10) idle_step();
    machine.pause(true);
    g_host += 10 * platform::kPicosPerSecond;
    machine.pause(false);
    while (host.machine_times.size() < 12) idle_step();
    // The frame after the pause comes one frame later on the machine's clock, ten seconds later
    // on the host's.
    const platform::Picos frame = platform::kPicosPerSecond * 1000 / 70086;
    EXPECT_NEAR(double(host.machine_times[10] - host.machine_times[9]), double(frame), 1e6);
    EXPECT_NEAR(double(host.host_times[10] - host.host_times[9]),
                double(10 * platform::kPicosPerSecond + frame), double(frame));
}

// A host that runs the start in virtual time and goes on in real time from frame 100.
struct LateStarter : FrameTimes {
    platform::Machine* machine = nullptr;
    void frame_composed(const platform::Frame& frame) override {
        FrameTimes::frame_composed(frame);
        if (frame.number == 100) machine->switch_to_real_time();
    }
};

TEST(RealTime, SwitchingToRealTimeKeepsTheShowsTimeline) {
    LateStarter host;
    platform::Machine machine(host, scripted(platform::ClockMode::Virtual));
    host.machine = &machine;
    machine.make_current();
    g_host = 50 * platform::kPicosPerSecond;  // the host's clock is far from the machine's
    set_unchained_mode();
    while (host.machine_times.size() < 200) idle_step();
    // The frames after the switch come at the machine's frame rate, both on its clock and on
    // the host's, from where the virtual start left off.
    const platform::Picos frame = platform::kPicosPerSecond * 1000 / 70086;
    for (size_t i = 101; i < 200; ++i) {
        EXPECT_NEAR(double(host.machine_times[i] - host.machine_times[i - 1]), double(frame), 1e6)
            << "frame " << i;
        EXPECT_NEAR(double(host.host_times[i] - host.host_times[100]),
                    double(host.machine_times[i] - host.machine_times[100]), double(frame) / 10)
            << "frame " << i;
    }
}
