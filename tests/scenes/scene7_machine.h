// The stand-in PC in virtual time as the main line hands it to the scenes: tables, palette
// buffers, pictures, the unchained mode, the keyboard handler and the retrace-locked
// interrupt with no sound card. Frames and idle steps reach callbacks; used by the tests of
// the last two scenes.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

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

namespace scene7_test {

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

struct Picture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kPicturePixels, 0);
    std::array<uint8_t, 768> palette{};  // 6-bit, entries 0..255
};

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
        host.on_frame = nullptr;
        host.on_poll = nullptr;
        sound_stop();
        restore_keyboard_handler();
        frame_hook = scene_hook = empty_hook;
    }
    ShowMachine(const ShowMachine&) = delete;
    ShowMachine& operator=(const ShowMachine&) = delete;

    static Picture decode(uint8_t index) {
        Picture p;
        const uint16_t first = fade_first, count = fade_count;
        fade_first = 0;
        fade_count = 256;
        decode_picture(picture_bank + picture_offsets[index], p.palette.data(), p.pixels.data(),
                       kPictureRecordBytes[index]);
        fade_first = first;
        fade_count = count;
        return p;
    }

    uint8_t pixel(uint16_t page, int x, int y) {
        return machine.vga().plane(x & 3, uint16_t(page + 80 * y + (x >> 2)));
    }
    // The page as a linear 320 x 200 picture.
    std::vector<uint8_t> page_pixels(uint16_t page) {
        std::vector<uint8_t> p(kPicturePixels);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) p[320 * y + x] = pixel(page, x, y);
        return p;
    }
    // Sets a page from a linear picture, straight into the planes.
    void put_page(uint16_t page, const std::vector<uint8_t>& pixels) {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                machine.vga().set_plane(x & 3, uint16_t(page + 80 * y + (x >> 2)),
                                        pixels[320 * y + x]);
    }
    void press(uint8_t make_code) { machine.keyboard().press(make_code); }

    FrameHost host;
    platform::Machine machine;
};

}  // namespace scene7_test
