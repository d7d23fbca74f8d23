// A tap (press and release between two frames) against a program that looks at the last scan
// code once a frame.
#include <gtest/gtest.h>

#include "core/state.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "platform/keyboard.h"
#include "tests/support/test_machine.h"

namespace {

struct FrameWatcher : test::ScriptHost {
    std::vector<uint8_t> seen;  // key_scancode at each frame
    void frame_composed(const platform::Frame& frame) override {
        ScriptHost::frame_composed(frame);
        seen.push_back(key_scancode);
    }
};

std::vector<uint8_t> codes_seen(bool tap) {
    FrameWatcher host;
    platform::MachineConfig config;
    config.collect_audio = false;
    platform::Machine machine(host, config);
    machine.make_current();
    key_scancode = 0;
    install_keyboard_handler();
    set_unchained_mode();
    while (host.seen.size() < 3) idle_step();
    machine.keyboard().press(kScanEsc);
    if (tap) machine.keyboard().tap_release(kScanEsc);
    else machine.keyboard().release(kScanEsc);
    while (host.seen.size() < 6) idle_step();
    restore_keyboard_handler();
    return {host.seen.begin() + 3, host.seen.end()};
}

TEST(KeyboardTap, ATapIsSeenByTheNextFrame) {
    // A plain release lands before the frame: only the break code is ever seen.
    EXPECT_EQ(codes_seen(false), (std::vector<uint8_t>{0x81, 0x81, 0x81}));
    // A tap's break code waits for the frame after the press.
    EXPECT_EQ(codes_seen(true), (std::vector<uint8_t>{0x01, 0x81, 0x81}));
}

}  // namespace
