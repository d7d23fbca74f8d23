// A stand-in PC in virtual time made ready as the main line leaves it before the scenes:
// tables, palette buffers, pictures, the unchained mode, the keyboard handler and the
// retrace-locked interrupt with no sound card. Frames reach a callback as they are composed.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "core/state.h"
#include "core/tables.h"
#include "display/palette.h"
#include "display/picture.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "render/polygon.h"
#include "sound/sound.h"

namespace scene4_test {

struct FrameHost : platform::Host {
    std::function<void(const platform::Frame&)> on_frame;
    void console_write(std::string_view) override {}
    int read_key() override { return 27; }
    void frame_composed(const platform::Frame& frame) override {
        if (on_frame) on_frame(frame);
    }
};

inline platform::MachineConfig silent_config() {
    platform::MachineConfig c;
    c.clock = platform::ClockMode::Virtual;
    c.sound_cards = false;
    c.collect_audio = false;
    return c;
}

// What the show's main line has done by the time the scenes run.
class ShowMachine {
public:
    ShowMachine() : machine(host, silent_config()) {
        machine.make_current();
        set_picture_bank();
        build_picture_offsets();
        build_sqrt_table();
        build_sine_table();
        build_sine_table_127();
        key_scancode = 0;
        abort_requested = 0;
        retrace_ticks = 0;
        display_start = 0;
        fade_first = 0;
        fade_count = 256;
        fade_steps = 0;
        dirty_top = 199, dirty_bottom = 0, dirty_left = 319, dirty_right = 0;
        prev_dirty_top = 199, prev_dirty_bottom = 0, prev_dirty_left = 319, prev_dirty_right = 0;
        install_keyboard_handler();
        target_palette = far_address(dos_alloc(768));
        dac_palette = far_address(dos_alloc(768));
        set_unchained_mode();
        set_max_scan_line(1);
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

    uint8_t plane_byte(int plane, uint16_t offset) { return machine.vga().plane(plane, offset); }
    uint8_t pixel(uint16_t page, int x, int y) {
        return plane_byte(x & 3, uint16_t(page + 80 * y + (x >> 2)));
    }
    void press(uint8_t make_code) { machine.keyboard().press(make_code); }

    FrameHost host;
    platform::Machine machine;
};

}  // namespace scene4_test
