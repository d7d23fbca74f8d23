#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/demo.h"
#include "core/ports.h"
#include "core/state.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "sound/sound.h"

namespace {

// What the host sees of the main line's end, frame by frame and at the two last steps.
struct Snapshot {
    uint16_t volume = 0;
    bool timer_ours = false;     // vector 8 is the retrace-locked interrupt
    bool keyboard_ours = false;  // vector 9 is the program's keyboard handler
    bool blanked = false;
};

class EndHost : public platform::Host {
public:
    std::vector<int> keys;
    int esc_at_frame = -1;
    std::vector<Snapshot> frames;
    std::vector<uint8_t> modes;
    std::vector<Snapshot> at_mode;
    std::vector<Snapshot> at_screen_off;

    Snapshot now(bool blanked = false) const {
        const platform::Machine& m = *platform::Machine::current();
        return {music_volume,
                m.vector(kTimerVector) == retrace_isr || m.vector(kTimerVector) == retrace_isr_sb,
                m.vector(kKeyboardVector) == keyboard_handler, blanked};
    }
    void console_write(std::string_view) override {}
    int read_key() override {
        if (keys.empty()) return 27;
        const int k = keys.front();
        keys.erase(keys.begin());
        return k;
    }
    void video_mode_set(uint8_t mode) override {
        modes.push_back(mode);
        at_mode.push_back(now());
    }
    void frame_composed(const platform::Frame& frame) override {
        frames.push_back(now(frame.blanked));
        if (int(frame.number) == esc_at_frame) platform::Machine::current()->keyboard().press(1);
    }
};

// Passes the Sequencer through to the VGA and notes the moment the screen goes off.
class SequencerSpy : public platform::Device {
public:
    SequencerSpy(platform::Vga& vga, EndHost& host) : vga_(vga), host_(host) {}
    uint8_t in8(uint16_t port) override { return vga_.in8(port); }
    void out8(uint16_t port, uint8_t value) override {
        if (port == kSequencerIndex) index_ = value;
        if (port == kSequencerData && index_ == 1 && (value & 0x20))
            host_.at_screen_off.push_back(host_.now());
        vga_.out8(port, value);
    }

private:
    platform::Vga& vga_;
    EndHost& host_;
    uint8_t index_ = 0;
};

struct ShowRun {
    EndHost host;
    int status = -1;
    uint16_t device = 0xFFFF;
};

void run_show(ShowRun& run, platform::MachineConfig config) {
    config.clock = platform::ClockMode::Virtual;
    config.collect_audio = false;
    platform::Machine machine(run.host, config);
    machine.make_current();
    SequencerSpy spy(machine.vga(), run.host);
    machine.claim(kSequencerIndex, kSequencerData, &spy);
    run.status = demo_main();
    run.device = device_code;
}

// Esc in scene 1 skips the other scenes; the final fade takes 128 frames with the music one
// step quieter every two frames; then the interrupt goes, the screen goes off, the keyboard
// vector comes back and the text mode returns, in that order.
TEST(MainLine, EscInSceneOneEndsThroughTheFinalFade) {
    ShowRun run;
    run.host.keys = {'4'};
    run.host.esc_at_frame = 100;
    platform::MachineConfig config;
    config.sound_cards = false;
    config.program_path = "/nonexistent/unchained";
    run_show(run, config);
    EXPECT_EQ(run.status, 0);

    const std::vector<Snapshot>& f = run.host.frames;
    size_t first_quieter = 0;
    while (first_quieter < f.size() && f[first_quieter].volume == 64) ++first_quieter;
    ASSERT_LT(first_quieter, f.size());
    // Scene 1 alone is a few hundred frames: scene 2 never began.
    EXPECT_LT(first_quieter, 400u);
    for (uint16_t v = 63; v >= 1; --v) {
        for (int k = 0; k < 2; ++k) {
            const size_t i = first_quieter + size_t(2 * (63 - v) + k);
            ASSERT_LT(i, f.size());
            EXPECT_EQ(f[i].volume, v) << "frame " << i;
            EXPECT_TRUE(f[i].timer_ours) << "frame " << i;
        }
    }
    // The two frames before the first step belong to the fade too: 2 + 126 = 128 frames.
    EXPECT_TRUE(f[first_quieter - 1].timer_ours);
    // The last pass ends with a frame at volume 1, lowers it to 0 and the show stops; the
    // final retrace wait ends before another frame is composed.
    EXPECT_EQ(f.size(), first_quieter + 126);

    // The mode set turns the screen off too; the last time is the end's.
    ASSERT_GE(run.host.at_screen_off.size(), 2u);
    const Snapshot& off = run.host.at_screen_off.back();
    EXPECT_FALSE(off.timer_ours);    // sound_stop came first
    EXPECT_TRUE(off.keyboard_ours);  // the keyboard vector comes back after
    EXPECT_EQ(off.volume, 0);

    ASSERT_FALSE(run.host.modes.empty());
    EXPECT_EQ(run.host.modes.back(), 3);
    EXPECT_FALSE(run.host.at_mode.back().keyboard_ours);
    EXPECT_FALSE(run.host.at_mode.back().timer_ours);
}

// A Sound Blaster that cannot play the carried module (eight channels) fails sound_start; the
// show then plays silent on the same retrace-locked clock and ends as usual.
TEST(MainLine, FailedSoundStartFallsBackToSilence) {
    std::string path = testing::TempDir();
    path += "unchained_eight_channels.exe";
    std::vector<uint8_t> file(100 + kModuleBytes, 0);
    uint8_t* module = file.data() + 100;
    module[950] = 1;  // song length
    module[951] = 127;
    std::copy_n("8CHN", 4, module + 1080);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), out), file.size());
    ASSERT_EQ(std::fclose(out), 0);

    ShowRun run;
    run.host.keys = {'2', '2', '1', '3'};  // Sound Blaster at 220h, DMA 1, 21 kHz
    run.host.esc_at_frame = 100;
    platform::MachineConfig config;
    config.program_path = path;
    run_show(run, config);
    std::remove(path.c_str());

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.device, kDeviceNone);
    const std::vector<Snapshot>& f = run.host.frames;
    size_t interrupt_frames = 0;
    for (const Snapshot& s : f) interrupt_frames += s.timer_ours;
    // Scene 1 up to the Esc at frame 100, then the 128 frames of the final fade.
    EXPECT_GE(interrupt_frames, 128u + 90u);
    ASSERT_FALSE(run.host.modes.empty());
    EXPECT_EQ(run.host.modes.back(), 3);
    EXPECT_EQ(run.host.at_mode.back().volume, 0);
}

}  // namespace
