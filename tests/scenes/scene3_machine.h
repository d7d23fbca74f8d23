// Stand-in PCs for the rippling house: one in the unchained mode for the scan converter, and
// one as the main line leaves it before the scenes (keyboard handler, palette buffers, the
// fader as frame hook, the retrace-locked interrupt without sound), composed frames reported.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "core/state.h"
#include "display/palette.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "scenes/scene3.h"
#include "sound/sound.h"

namespace scene3_test {

struct FrameHost : platform::Host {
    std::function<void(const platform::Frame&)> on_frame;
    std::function<void()> on_poll;
    void console_write(std::string_view) override {}
    int read_key() override { return 27; }
    void frame_composed(const platform::Frame& frame) override {
        if (on_frame) on_frame(frame);
    }
    void poll() override {
        if (on_poll) on_poll();
    }
};

inline platform::MachineConfig silent_config() {
    platform::MachineConfig c;
    c.clock = platform::ClockMode::Virtual;
    c.sound_cards = false;
    c.collect_audio = false;
    return c;
}

// The scene's own variables as they stand when the program starts.
inline void reset_scene3_state() {
    scene3_page = 0;
    spin_index = 0;
    wave_phase_a = 0;
    wave_phase_b = 0;
    reveal_level = 0;
    scene3_face = 0;
    for (int16_t y = 0; y < kScene3Rows; ++y) span_right[y] = kSpanEmpty;
}

class ModeMachine {
public:
    ModeMachine() : machine(host, silent_config()) {
        machine.make_current();
        set_unchained_mode();
        set_max_scan_line(1);
        reset_scene3_state();
    }
    uint8_t pixel(uint16_t page, int x, int y) {
        return machine.vga().plane(x & 3, uint16_t(page + 80 * y + (x >> 2)));
    }

    FrameHost host;
    platform::Machine machine;
};

class ShowMachine : public ModeMachine {
public:
    ShowMachine() {
        key_scancode = 0;
        abort_requested = 0;
        retrace_ticks = 0;
        fade_first = 0;
        fade_count = 256;
        fade_steps = 0;
        install_keyboard_handler();
        target_palette = far_address(dos_alloc(768));
        dac_palette = far_address(dos_alloc(768));
        sound_setup(kDeviceNone, 0, 7, 0);
        frame_hook = palette_fader;
        sound_start(11000);
    }
    ~ShowMachine() {
        sound_stop();
        restore_keyboard_handler();
    }
    ShowMachine(const ShowMachine&) = delete;
    ShowMachine& operator=(const ShowMachine&) = delete;
};

}  // namespace scene3_test
