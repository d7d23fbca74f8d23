// A running show on the shared scene machine in virtual time, silent, with the screen state the
// title card scene hands over: the card in all four pages, its colours in dac_palette and on the
// DAC, and a little of the cube's last two frames left in the two pages drawn last.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/scene_machine.h"

namespace scene2_test {

// What one displayed frame showed, with the scene's clock at that moment.
struct Shown {
    uint16_t clock = 0;
    std::array<uint8_t, 64000> pixels{};
    std::array<uint8_t, 768> dac{};
};

// Keeps the frames the host composes while capturing, and presses Esc at a chosen clock.
class Capture {
public:
    std::vector<Shown> frames;
    bool capturing = false;
    int esc_at_clock = -1;  // press Esc once frame_clock reaches this

    Capture(scene_test::FrameHost& host, platform::Machine& machine) {
        host.on_frame = [this](const platform::Frame& f) {
            if (!capturing) return;
            Shown& s = frames.emplace_back();
            s.clock = frame_clock;
            s.pixels = f.pixels;
            s.dac = f.dac;
        };
        host.on_poll = [this, &machine] {
            if (esc_at_clock >= 0 && capturing && frame_clock >= esc_at_clock) {
                machine.keyboard().press(1);
                esc_at_clock = -1;
            }
        };
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
};

// Where the cube's leftovers sit, in the page drawn last and the one before it.
constexpr uint8_t kResidueColour = 250;  // neither a card colour nor one of the ring's
constexpr uint16_t kLastPage = 16000, kPageBefore = 0, kFirstPage = 32000;

struct Scene2Show : ::testing::Test {
    scene_test::SceneMachine pc{10000};
    platform::Machine& machine = pc.machine;
    Capture capture{pc.host, pc.machine};
    std::vector<uint8_t> card = std::vector<uint8_t>(64000);
    std::array<uint8_t, 768> card_palette{};

    void SetUp() override {
        // Into the steady beat: every retrace from here on runs the interrupt.
        wait_ticks_then_clear();
        wait_ticks_then_clear();
        hand_over_title_card();
    }
    void TearDown() override { scene_test::hand_back(pc.host); }

    // The card's colours as the fade-in left them: 0..16 the rose's, 17..254 the card's.
    void hand_over_title_card() {
        for (int i = 0; i < 768; ++i) dac_palette[i] = 0;
        fade_first = 0;
        fade_count = 17;
        load_picture(card.data(), dac_palette, 2);
        fade_first = 17;
        fade_count = 239;
        load_picture(card.data(), dac_palette + 51, 0);
        dac_palette[765] = dac_palette[766] = dac_palette[767] = 0;
        for (int e = 0; e < 255; ++e)
            set_dac_entry(uint8_t(e), dac_palette[3 * e], dac_palette[3 * e + 1],
                          dac_palette[3 * e + 2]);
        for (int i = 0; i < 768; ++i) card_palette[i] = dac_palette[i];
        fade_first = 0;
        fade_count = 255;
        for (uint16_t page : {uint16_t(0), uint16_t(16000), uint16_t(32000), uint16_t(48000)})
            write_card(page);
        // The cube's last two frames, just leaving on the left.
        paint(kLastPage, 0, 40, 80, 120);
        paint(kPageBefore, 0, 60, 70, 130);
        dirty_left = 0, dirty_right = 40, dirty_top = 80, dirty_bottom = 120;
        prev_dirty_left = 0, prev_dirty_right = 60, prev_dirty_top = 70, prev_dirty_bottom = 130;
        erase_left = 0, erase_right = 20, erase_top = 60, erase_end = 140;
        interrupts_off();
        set_display_start(kLastPage);
        interrupts_on();
        display_start = kFirstPage;
        key_scancode = 0;
        abort_requested = 0;
    }

    platform::Vga& vga() { return machine.vga(); }
    void write_card(uint16_t page) { scene_test::put_page(vga(), page, card); }
    void paint(uint16_t page, int left, int right, int top, int bottom) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                vga().set_plane(x & 3, uint16_t(page + 80 * y + (x >> 2)), kResidueColour);
    }
    uint8_t pixel(uint16_t page, int x, int y) { return scene_test::pixel(vga(), page, x, y); }
    std::vector<uint8_t> page_pixels(uint16_t page) { return scene_test::page_pixels(vga(), page); }
};

}  // namespace scene2_test
