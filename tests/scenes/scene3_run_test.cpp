// The rippling house on the stand-in PC in virtual time, as the monitor shows it: the blind's
// row phases frame by frame, the palette it leaves, its end after frame 1000 and Esc.
#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "scenes/scene3_rippling_house.h"
#include "scenes/scenes.h"
#include "tests/scenes/scene3_machine.h"

namespace {

// One composed frame: frame_clock as the interrupt left it, and the rows holding any colour.
struct Shown {
    uint16_t clock = 0;
    std::bitset<200> rows;
};

struct Outcome {
    std::vector<Shown> shown;
    std::array<uint8_t, 768> dac{};
    uint16_t clock_at_return = 0;
    uint8_t abort_at_return = 0;
    Hook hook_at_return = nullptr;
    uint32_t free_before = 0, free_after = 0;
    bool memory_black = false;
    uint16_t last_page_lit_rows = 0;
};

// A page drawn while frame_clock read F is shown from the next retrace, which the fader
// counts first: it is composed with frame_clock F + 1.
uint16_t drawn_in(const Shown& s) { return uint16_t(s.clock - 1); }

// Runs the scene once. keys: (composed frame_clock, byte for the keyboard controller).
Outcome run_scene(std::vector<std::pair<uint16_t, uint8_t>> keys, bool esc_before = false) {
    Outcome out;
    scene3_test::Scene3Machine pc;
    platform::Machine& m = pc.machine;
    // Entries 0..63 belong to no band; the scene must leave them alone.
    for (int i = 0; i < 64; ++i) set_dac_entry(uint8_t(i), uint8_t(i), 0, uint8_t(63 - i));
    bool started = false;
    pc.host.on_frame = [&](const platform::Frame& f) {
        if (!started) return;
        Shown s;
        s.clock = frame_clock;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320 && !s.rows[y]; ++x) s.rows[y] = f.pixels[320 * y + x] != 0;
        out.shown.push_back(s);
        out.dac = f.dac;
        for (const auto& [clock, byte] : keys)
            if (clock == frame_clock) m.keyboard().send(byte);
    };
    // A tick left over from before: the first frame is drawn without waiting.
    retrace_ticks = 1;
    key_scancode = esc_before ? kScanEsc : 0;
    out.free_before = dos_free_memory();
    started = true;
    scene3();
    started = false;
    out.clock_at_return = frame_clock;
    out.abort_at_return = abort_requested;
    out.hook_at_return = scene_hook;
    out.free_after = dos_free_memory();
    out.memory_black = true;
    for (int p = 0; p < 4; ++p)
        for (uint32_t o = 0; o < 64000; ++o) out.memory_black &= m.vga().plane(p, uint16_t(o)) == 0;
    for (int y = 0; y < 200; ++y) {
        bool lit = false;
        for (int x = 0; x < 320 && !lit; ++x) lit = pc.pixel(scene3_page, x, y) != 0;
        out.last_page_lit_rows = uint16_t(out.last_page_lit_rows + (lit ? 1 : 0));
    }
    return out;
}

const Outcome& whole_scene() {
    static const Outcome out = run_scene({});
    return out;
}

const Shown* drawn_at(uint16_t frame) {
    for (const Shown& s : whole_scene().shown)
        if (drawn_in(s) == frame) return &s;
    return nullptr;
}

TEST(Scene3Run, EveryFrameFrom1To1000IsDrawnOnceAndShownInTurn) {
    const Outcome& out = whole_scene();
    ASSERT_FALSE(out.shown.empty());
    // A retrace may end before the first page is drawn: it shows the page cleared at set-up.
    size_t first = 0;
    if (out.shown[0].clock == 1) {
        EXPECT_TRUE(out.shown[0].rows.none());
        first = 1;
    }
    for (size_t i = first; i < out.shown.size(); ++i)
        ASSERT_EQ(drawn_in(out.shown[i]), i + 1 - first) << "composed frame " << i;
    EXPECT_EQ(drawn_in(out.shown.back()), 1000);
}

TEST(Scene3Run, TheBlindOpensAndClosesRowPhaseByRowPhase) {
    struct Case {
        uint16_t frame;
        int phases;  // rows with y mod 16 below this are drawn, none other
    };
    for (const Case c :
         {Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 1}, Case{5, 2}, Case{9, 2}, Case{40, 9},
          Case{75, 16}, Case{80, 17}, Case{500, 17}, Case{904, 17}, Case{905, 16}, Case{910, 15},
          Case{980, 1}, Case{984, 1}, Case{985, 0}, Case{1000, 0}}) {
        const Shown* s = drawn_at(c.frame);
        ASSERT_NE(s, nullptr) << "frame " << c.frame;
        std::array<bool, 16> phase_seen{};
        for (int y = 0; y < 200; ++y) {
            if (!s->rows[y]) continue;
            phase_seen[y % 16] = true;
            EXPECT_LT(y % 16, c.phases) << "frame " << c.frame << ", row " << y;
        }
        for (int p = 0; p < std::min(c.phases, 16); ++p)
            EXPECT_TRUE(phase_seen[p]) << "frame " << c.frame << ", phase " << p;
        if (c.phases < 16) continue;
        // Fully open: the object's rows run without a gap.
        int first = 0, last = 199;
        while (!s->rows[first]) ++first;
        while (!s->rows[last]) --last;
        for (int y = first; y <= last; ++y)
            EXPECT_TRUE(s->rows[y]) << "frame " << c.frame << ", row " << y;
    }
}

TEST(Scene3Run, EndsAfterFrame1000WithItsBandsSetAndEveryPageBlack) {
    const Outcome& out = whole_scene();
    EXPECT_EQ(out.clock_at_return, 1001);
    EXPECT_EQ(out.abort_at_return, 0);
    EXPECT_EQ(out.hook_at_return, &scene3_hook);
    EXPECT_EQ(out.free_after, out.free_before);
    EXPECT_TRUE(out.memory_black);
    struct Case {
        int entry;
        uint8_t r, g, b;
    };
    for (const Case c :
         {Case{0, 0, 0, 63}, Case{63, 63, 0, 0}, Case{64, 32, 32, 32}, Case{95, 63, 63, 63},
          Case{96, 63, 63, 63}, Case{100, 59, 59, 59}, Case{127, 32, 32, 32}, Case{128, 0, 0, 0},
          Case{140, 12, 12, 24}, Case{159, 31, 31, 62}, Case{160, 31, 31, 62}, Case{191, 0, 0, 0},
          Case{192, 0, 0, 0}, Case{223, 31, 31, 31}, Case{224, 31, 31, 31}, Case{250, 5, 5, 5},
          Case{255, 0, 0, 0}}) {
        EXPECT_EQ(out.dac[3 * c.entry], c.r) << "entry " << c.entry;
        EXPECT_EQ(out.dac[3 * c.entry + 1], c.g) << "entry " << c.entry;
        EXPECT_EQ(out.dac[3 * c.entry + 2], c.b) << "entry " << c.entry;
    }
}

TEST(Scene3Run, EscEndsTheSceneOnceTheFrameItArrivedInIsDrawn) {
    // Pressed as frame 300 is shown; the scene is still waiting for that frame.
    const Outcome out = run_scene({{300, 0x01}});
    EXPECT_EQ(out.abort_at_return, 1);
    EXPECT_EQ(out.clock_at_return, 300);
    EXPECT_EQ(drawn_in(out.shown.back()), 299);
    // Frame 300 was drawn in full into the page that would have been shown next.
    EXPECT_GT(out.last_page_lit_rows, 20);
    EXPECT_EQ(out.free_after, out.free_before);
}

TEST(Scene3Run, EscBeforeTheFirstFrameEndsTheSceneWithNothingDrawn) {
    const Outcome out = run_scene({}, true);
    EXPECT_EQ(out.abort_at_return, 1);
    EXPECT_EQ(out.clock_at_return, 1);
    EXPECT_TRUE(out.shown.empty());
    EXPECT_TRUE(out.memory_black);
    EXPECT_EQ(out.hook_at_return, &scene3_hook);
    EXPECT_EQ(out.free_after, out.free_before);
}

}  // namespace
