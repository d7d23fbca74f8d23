// What the scene tests share: a silent stand-in PC in virtual time whose composed frames and
// idle steps reach callbacks, the steps by which the main line hands the machine to a scene,
// and reading and writing whole pages of the unchained planes.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/demo.h"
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

namespace scene_test {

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

// Virtual time, no sound cards, no audio kept.
inline platform::MachineConfig quiet_config() {
    platform::MachineConfig c;
    c.clock = platform::ClockMode::Virtual;
    c.sound_cards = false;
    c.collect_audio = false;
    return c;
}

inline void build_tables() {
    build_sqrt_table();
    build_sine_table();
    build_sine_table_127();
}

inline void load_pictures() {
    set_picture_bank();
    build_picture_offsets();
}

inline void allocate_palettes() {
    target_palette = far_address(dos_alloc(768));
    dac_palette = far_address(dos_alloc(768));
}

inline void set_scene_mode() {
    set_unchained_mode();
    set_max_scan_line(1);
}

// Nothing drawn yet in either of the two pages last drawn.
inline void empty_dirty_rectangles() {
    dirty_top = 199, dirty_bottom = 0, dirty_left = 319, dirty_right = 0;
    prev_dirty_top = 199, prev_dirty_bottom = 0, prev_dirty_left = 319, prev_dirty_right = 0;
}

// The retrace-locked interrupt with no sound card and the fader as frame hook; false when the
// sound set-up or start refuses.
inline bool start_interrupt(uint32_t rate) {
    if (sound_setup(kDeviceNone, 0, 7, 0) != 1) return false;
    frame_hook = palette_fader;
    return sound_start(rate) == 1;
}

inline void stop_interrupt() {
    sound_stop();
    restore_keyboard_handler();
}

// Stops the interrupt with no callback left to run, and leaves the hooks empty.
inline void hand_back(FrameHost& host) {
    host.on_frame = nullptr;
    host.on_poll = nullptr;
    stop_interrupt();
    frame_hook = scene_hook = empty_hook;
}

struct Picture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kPicturePixels, 0);
    std::array<uint8_t, 768> palette{};  // 6-bit, entries 0..255
};

// Decodes a picture of the bank with all 256 entries, leaving the fade range at 0..255;
// the decoder's result in *status.
inline Picture decode(uint8_t index, uint8_t* status) {
    Picture p;
    fade_first = 0;
    fade_count = 256;
    *status = decode_picture(picture_bank + picture_offsets[index], p.palette.data(),
                             p.pixels.data(), kPictureRecordBytes[index]);
    return p;
}

// The same, expecting the decoder to succeed.
inline Picture decode_checked(uint8_t index) {
    uint8_t status = 0;
    Picture p = decode(index, &status);
    EXPECT_EQ(status, 0);
    return p;
}

inline uint8_t pixel(const platform::Vga& vga, uint16_t page, int x, int y) {
    return vga.plane(x & 3, uint16_t(page + 80 * y + (x >> 2)));
}

// The page as a linear 320 x 200 picture.
inline std::vector<uint8_t> page_pixels(const platform::Vga& vga, uint16_t page) {
    std::vector<uint8_t> p(kPicturePixels);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) p[320 * y + x] = pixel(vga, page, x, y);
    return p;
}

// Sets a page from a linear picture, straight into the planes.
template <typename Pixels>
void put_page(platform::Vga& vga, uint16_t page, const Pixels& pixels) {
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            vga.set_plane(x & 3, uint16_t(page + 80 * y + (x >> 2)), pixels[size_t(320 * y + x)]);
}

// The machine as the main line hands it to the scenes: the state the program starts with,
// pictures, tables, empty dirty rectangles, the keyboard handler, palette buffers, the unchained
// mode and the retrace-locked interrupt. Its owner stops the interrupt on leaving (stop_interrupt
// or hand_back), while the machine still stands.
class SceneMachine {
public:
    explicit SceneMachine(uint32_t rate) : machine(host, quiet_config()) {
        machine.make_current();
        reset_demo_state();
        load_pictures();
        build_tables();
        empty_dirty_rectangles();
        install_keyboard_handler();
        allocate_palettes();
        set_scene_mode();
        start_interrupt(rate);
    }
    SceneMachine(const SceneMachine&) = delete;
    SceneMachine& operator=(const SceneMachine&) = delete;

    uint8_t pixel(uint16_t page, int x, int y) {
        return scene_test::pixel(machine.vga(), page, x, y);
    }
    std::vector<uint8_t> page_pixels(uint16_t page) {
        return scene_test::page_pixels(machine.vga(), page);
    }
    void put_page(uint16_t page, const std::vector<uint8_t>& pixels) {
        scene_test::put_page(machine.vga(), page, pixels);
    }
    void press(uint8_t make_code) { machine.keyboard().press(make_code); }

    FrameHost host;
    platform::Machine machine;
};

}  // namespace scene_test
