#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "scenes/scene2_lit_ring.h"
#include "scenes/scenes.h"
#include "tests/scenes/scene2_fixture.h"

namespace {

using scene2_test::kFirstPage;
using scene2_test::kLastPage;
using scene2_test::kPageBefore;
using scene2_test::kResidueColour;
using scene2_test::Scene2Show;
using scene2_test::Shown;

struct WholeScene {
    std::vector<Shown> frames;
    uint16_t clock_at_end = 0;
    uint16_t display_start_at_end = 0;
    uint8_t abort_at_end = 0;
    Hook hook_at_end = nullptr;
    int32_t memory_change = 0;
};

std::array<uint8_t, 3> ramp(int entry) {
    const int i = entry - 1;
    return {uint8_t(63 - i), uint8_t(48 - (100 * i) / 132), uint8_t(36 - (100 * i) / 175)};
}

// Pixels of the clean card with the ring as it stands at tick t.
struct Scene2Frames : Scene2Show {
    static std::unique_ptr<WholeScene> whole;

    const WholeScene& whole_scene() {
        if (whole) return *whole;
        whole = std::make_unique<WholeScene>();
        const uint32_t free_before = dos_free_memory();
        capture.frames.reserve(840);
        capture.capturing = true;
        scene2();
        capture.capturing = false;
        whole->frames = std::move(capture.frames);
        whole->clock_at_end = frame_clock;
        whole->display_start_at_end = display_start;
        whole->abort_at_end = abort_requested;
        whole->hook_at_end = scene_hook;
        whole->memory_change = int32_t(dos_free_memory() - free_before);
        return *whole;
    }

    std::vector<uint8_t> reference(uint16_t t) {
        write_card(0);
        scene2_transform_ring(scene2_translation_x(t), uint16_t((3 * t) % 360), uint16_t(t % 360),
                              uint16_t((t / 2) % 360));
        scene2_draw_faces(0);
        return page_pixels(0);
    }
};
std::unique_ptr<WholeScene> Scene2Frames::whole;

TEST_F(Scene2Frames, RunsFromTheFirstUploadUntilTheClockPasses828) {
    const WholeScene& w = whole_scene();
    EXPECT_EQ(w.clock_at_end, 829);
    EXPECT_EQ(w.abort_at_end, 0);
    EXPECT_EQ(w.hook_at_end, scene2_hook);
    EXPECT_EQ(w.memory_change, 0);
    // The set-up's wait for its upload leaves retrace_ticks at 1, so the first page's wait
    // returns at once and tick 1 is drawn twice (the first of them is never shown): 829
    // pages in rotation from 32,000 end on 0; 48,000 is never drawn.
    EXPECT_EQ(w.display_start_at_end, 0);
    // One displayed frame per tick, none skipped: the clock at each is 1, 2, ..., 829.
    ASSERT_EQ(w.frames.size(), 829u);
    for (size_t i = 0; i < w.frames.size(); ++i) ASSERT_EQ(w.frames[i].clock, i + 1);
}

// The page shown at tick c is the one drawn at tick c - 1: the clean card and that tick's
// ring, nothing left of earlier frames of this scene nor of the cube's last two.
TEST_F(Scene2Frames, EveryShownFrameIsTheCardWithThatTicksRingOnly) {
    const WholeScene& w = whole_scene();
    ASSERT_EQ(w.frames.size(), 829u);
    scene2_allocate();
    // At tick 1 the cube's last page is still on screen.
    EXPECT_EQ(w.frames[0].pixels[320 * 100 + 20], kResidueColour);
    for (size_t i = 1; i < w.frames.size(); ++i) {
        const uint16_t t = uint16_t(w.frames[i].clock - 1);
        const std::vector<uint8_t> want = reference(t);
        const auto mismatch = std::mismatch(want.begin(), want.end(), w.frames[i].pixels.begin());
        ASSERT_TRUE(mismatch.first == want.end())
            << "tick " << t << " pixel (" << (mismatch.first - want.begin()) % 320 << ", "
            << (mismatch.first - want.begin()) / 320 << ")";
    }
    scene2_release();
}

// Where the ring stands and how bright its nearest part glows, from the shown frames:
// colours 1..159 are the ring's, the card has 0 and 176..223 only.
TEST_F(Scene2Frames, RingFliesInFromTheLeftAndBrightensAsItNearsTheCentre) {
    const WholeScene& w = whole_scene();
    ASSERT_EQ(w.frames.size(), 829u);
    struct Extent {
        int left = 320, right = -1, lowest = 256;
    };
    auto extent = [&](uint16_t t) {
        Extent e;
        const Shown& s = w.frames[t];  // shown at clock t + 1
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint8_t c = s.pixels[320 * y + x];
                if (c < 1 || c > 159) continue;
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.lowest = std::min<int>(e.lowest, c);
            }
        return e;
    };
    // Tick 1: off the left edge but for its rim; column 0, the clipped box's first, is
    // never drawn.
    const Extent first = extent(1);
    EXPECT_EQ(first.left, 1);
    EXPECT_LE(first.right, 25);
    // Nearing the glowing point on its way in, the ring's nearest part gets brighter.
    const Extent quarter = extent(26), half = extent(51);
    EXPECT_GT(quarter.right, first.right);
    EXPECT_GT(half.right, quarter.right);
    EXPECT_GT(first.lowest, quarter.lowest);
    EXPECT_GT(quarter.lowest, half.lowest);
    // Arrived: whole on screen and about the middle column; turning, it brings parts of
    // itself close to the glowing point.
    int brightest = 256;
    for (uint16_t t = 101; t <= kScene2LastTick; ++t) {
        const Extent e = extent(t);
        ASSERT_GT(e.left, 0) << "tick " << t;
        ASSERT_LT(e.right, 319) << "tick " << t;
        ASSERT_NEAR((e.left + e.right) / 2, 160, 12) << "tick " << t;
        brightest = std::min(brightest, e.lowest);
    }
    EXPECT_LE(brightest, 6);
}

// The colours on the DAC at every displayed frame: the ramp and the black from the first
// upload on; from 700 the fade-out, one unit every second frame after the upload at 701,
// 62 steps in all; the card's own colours keep their values until then.
TEST_F(Scene2Frames, PaletteShowsTheRampThenFadesOutFrom700) {
    const WholeScene& w = whole_scene();
    ASSERT_EQ(w.frames.size(), 829u);
    for (const Shown& s : w.frames) {
        const int steps = s.clock < 701 ? 0 : std::min(62, (s.clock - 701) / 2);
        auto faded = [&](int v) { return std::max(0, v - steps); };
        for (int e = 0; e < 255; ++e) {
            for (int c = 0; c < 3; ++c) {
                int want;
                if (e >= 1 && e <= 64) want = ramp(e)[c];
                else if (e >= 65 && e <= 159) want = 0;
                else want = card_palette[3 * e + c];
                ASSERT_EQ(s.dac[3 * e + c], faded(want))
                    << "clock " << s.clock << " entry " << e << " component " << c;
            }
        }
    }
    // The fader leaves entry 255 alone throughout.
    EXPECT_EQ(w.frames.back().dac[765], w.frames.front().dac[765]);
}

TEST_F(Scene2Show, EscDuringSetUpEndsTheSceneBeforeAnyRingIsDrawn) {
    const uint32_t free_before = dos_free_memory();
    std::vector<std::vector<uint8_t>> pages;
    for (uint16_t p : {uint16_t(0), uint16_t(16000), uint16_t(32000), uint16_t(48000)})
        pages.push_back(page_pixels(p));
    key_scancode = kScanEsc;
    scene2();
    EXPECT_EQ(abort_requested, 1);
    EXPECT_EQ(frame_clock, 1);  // the one upload of the set-up
    EXPECT_EQ(dos_free_memory(), free_before);
    EXPECT_EQ(display_start, kFirstPage);
    int p = 0;
    for (uint16_t page : {uint16_t(0), uint16_t(16000), uint16_t(32000), uint16_t(48000)})
        EXPECT_TRUE(page_pixels(page) == pages[p++]) << "page " << page;
    // The set-up itself ran to its end: the ramp is on the DAC.
    for (int e = 1; e <= 64; ++e)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(vga().dac()[3 * e + c], ramp(e)[c]) << e;
}

TEST_F(Scene2Show, EscPressedMidSceneEndsItAtTheTopOfTheNextFrame) {
    const uint32_t free_before = dos_free_memory();
    capture.capturing = true;
    capture.esc_at_clock = 300;
    scene2();
    EXPECT_EQ(abort_requested, 1);
    // The press lands in the wait after the page of tick 299; no page of tick 300 is drawn.
    EXPECT_EQ(frame_clock, 300);
    EXPECT_EQ(dos_free_memory(), free_before);
    EXPECT_EQ(fade_steps, 0);
}

TEST(Scene2Hook, StartsTheFadeOutAtTick700Only) {
    struct Case {
        uint16_t clock;
        bool starts;
    } const cases[] = {{0, false},
                       {1, false},
                       {699, false},
                       {700, true},
                       {701, false},
                       {828, false},
                       {700 + 65536 / 2, false}};
    for (const Case& c : cases) {
        fade_first = 17, fade_count = 160, fade_steps = 0;
        frame_clock = c.clock;
        scene2_hook();
        EXPECT_EQ(fade_first, c.starts ? 0 : 17) << c.clock;
        EXPECT_EQ(fade_count, c.starts ? 255 : 160) << c.clock;
        EXPECT_EQ(fade_steps, c.starts ? 63 : 0) << c.clock;
    }
    fade_first = 0, fade_count = 256, fade_steps = 0;
}

}  // namespace
