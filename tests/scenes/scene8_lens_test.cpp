// The ripple lens over the greetings card: its offset table, its path, and the scene run on
// the stand-in PC over the pages and palette the seventh scene leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "scenes/scene8_ripple_lens.h"
#include "scenes/scenes.h"
#include "tests/render/render_machine.h"
#include "tests/scenes/scene7_machine.h"

namespace {

using scene7_test::Picture;
using scene7_test::ShowMachine;

TEST(Scene8Table, EntriesRippleInsideTheEllipseAndReproduceThePictureOutside) {
    struct Case {
        int16_t r, c;
        uint16_t entry;
    };
    const Case cases[] = {
        {64, 76, 20556},    // the centre: no displacement
        {64, 106, 20581},   // t = -5
        {84, 76, 26316},    // u = -2
        {64, 136, 20618},   // the product 125,000 is cut to -6,072: t = 2
        {24, 36, 5483},     // t = 7, u = -7
        {127, 76, 41996},   // the last row
        {114, 126, 36606},  // outside the ellipse
        {0, 0, 0},          // a corner, outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(scene8_lens_entry(c.r, c.c), c.entry) << c.r << "," << c.c;
    // No pixel is displaced by more than ten rows and ten columns.
    for (int16_t r = 0; r < kScene8LensRows; ++r)
        for (int16_t c = 0; c < kScene8LensColumns; ++c) {
            const int32_t shift = int16_t(scene8_lens_entry(r, c) - (r * 320 + c));
            ASSERT_LE(std::abs(shift), 10 * 320 + 10) << r << "," << c;
        }
}

TEST(Scene8Table, OffsetsBeyondThePictureShowItsNearestRow) {
    struct Case {
        uint16_t offset;
        int16_t row;
        uint16_t shown;
    };
    const Case cases[] = {
        {0, 4, 0},
        {63999, 194, 63999},
        {uint16_t(65536 - 872), 4, 88},  // three rows above, column 88
        {65535, 5, 319},                 // one pixel above: the end of row -1
        {64000, 190, 63680},             // row 200 column 0 -> row 199
        {64969, 194, 63689},             // row 203 column 9 -> row 199
    };
    for (const Case& c : cases)
        EXPECT_EQ(scene8_picture_offset(c.offset, c.row), c.shown) << c.offset;
}

struct Scene8Path : render_test::RenderMachine {};

TEST_F(Scene8Path, TheLensSlidesInWandersAndSlidesOut) {
    struct Case {
        uint16_t f;
        uint8_t ending;
        uint16_t ending_start;
        int16_t x, y;
        uint8_t countdown_after;
    };
    const auto path_x = [](uint16_t f) { return int16_t((sine_table_127[f % 360] >> 2) + 58); };
    const auto path_y = [](uint16_t f) {
        return int16_t((sine_table_127[uint16_t(2 * f) % 360] >> 2) + 36);
    };
    const Case cases[] = {
        {0, 0, 0, -142, 36, 160},  // 200 pixels left of the path
        {50, 0, 0, int16_t(path_x(50) - 100), path_y(50), 160},
        {100, 0, 0, path_x(100), path_y(100), 160},    // on the path
        {100, 1, 100, path_x(100), path_y(100), 160},  // ending, but not yet counted
        {101, 1, 100, int16_t(path_x(101) + 2), path_y(101), 159},
        {1401, 1, 1401, path_x(1401), path_y(1401), 159},
        {1560, 1, 1401, int16_t(path_x(1560) + 318), path_y(1560), 159},
        {40000, 0, 0, path_x(40000), path_y(40000), 160},  // 2f taken in 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        scene8_ending = c.ending;
        scene8_ending_start = c.ending_start;
        scene8_countdown = 160;
        scene8_move(c.f);
        EXPECT_EQ(scene8_lens_x, c.x);
        EXPECT_EQ(scene8_lens_y, c.y);
        EXPECT_EQ(scene8_countdown, c.countdown_after);
    }
    EXPECT_EQ(path_y(40000), int16_t((sine_table_127[(80000 - 65536) % 360] >> 2) + 36));
}

// The picture with the lens drawn at (x, y), built pixel by pixel.
std::vector<uint8_t> with_lens(const std::vector<uint8_t>& card, int16_t x, int16_t y) {
    std::vector<uint8_t> out = card;
    for (int16_t c = 0; c < kScene8LensColumns; ++c) {
        const int sx = x + c;
        if (sx < 0 || sx > 319) continue;
        for (int16_t r = 0; r < kScene8LensRows; ++r) {
            const uint16_t offset = uint16_t(y * 320 + x + scene8_lens_entry(r, c));
            out[320 * (y + r) + sx] = card[scene8_picture_offset(offset, int16_t(y + r))];
        }
    }
    return out;
}

struct Scene8Run {
    Picture card;
    std::array<uint8_t, 768> dac_before{};
    bool dac_kept = true;
    int frames = 0, frames_matching = 0, frames_with_lens = 0;
    int16_t first_x = 0;
    std::vector<uint8_t> first_frame;
    int16_t last_x = 0;
    uint16_t clock_at_return = 0, ending_start = 0;
    uint8_t abort_at_return = 0;
    Hook hook_at_return = nullptr;
    std::array<std::vector<uint8_t>, 4> pages;
};

// The screen as the seventh scene leaves it: the card in all four pages, its palette (and the
// two ramps) in the DAC, a drawn page at display_start.
std::unique_ptr<Scene8Run> run_scene8(uint16_t esc_at_clock) {
    auto run = std::make_unique<Scene8Run>();
    ShowMachine show;
    run->card = ShowMachine::decode(3);
    for (int p = 0; p < 4; ++p) show.put_page(uint16_t(16000 * p), run->card.pixels);
    for (int e = 0; e < 256; ++e)
        set_dac_entry(uint8_t(e), run->card.palette[3 * e], run->card.palette[3 * e + 1],
                      uint8_t(e >= 200 && e <= 250 ? 63 : run->card.palette[3 * e + 2]));
    display_start = 16000;
    show_page();
    wait_ticks_then_clear();
    run->dac_before = show.machine.vga().dac();
    bool started = false, pressed = false;
    show.host.on_poll = [&] {
        started |= scene8_lens_table != nullptr;
        if (esc_at_clock && started && !pressed && frame_clock == esc_at_clock) {
            show.press(1);
            pressed = true;
        }
    };
    show.host.on_frame = [&](const platform::Frame& f) {
        if (scene8_lens_table == nullptr) return;
        if (f.dac != run->dac_before) run->dac_kept = false;
        // The page shown is the one drawn last, with the lens where it was drawn.
        const std::vector<uint8_t> pixels(f.pixels.begin(), f.pixels.end());
        const bool lens_seen = pixels != run->card.pixels;
        if (run->frames == 0) {
            run->first_x = scene8_lens_x;
            run->first_frame = pixels;
        }
        ++run->frames;
        run->frames_with_lens += lens_seen;
        if (pixels == with_lens(run->card.pixels, scene8_lens_x, scene8_lens_y))
            ++run->frames_matching;
        run->last_x = scene8_lens_x;
    };
    scene8();
    run->clock_at_return = frame_clock;
    run->ending_start = scene8_ending_start;
    run->abort_at_return = abort_requested;
    run->hook_at_return = scene_hook;
    for (int p = 0; p < 4; ++p) run->pages[p] = show.page_pixels(uint16_t(16000 * p));
    return run;
}

TEST(Scene8Show, TheLensWandersForItsTimeAndLeavesTheCardAndPaletteAsTheyWere) {
    const std::unique_ptr<Scene8Run> run = run_scene8(0);
    EXPECT_EQ(run->abort_at_return, 0);
    EXPECT_EQ(run->hook_at_return, empty_hook);
    // The exit starts after the frame drawn at 1400 and lasts 160 drawn frames.
    EXPECT_EQ(run->ending_start, 1401);
    EXPECT_EQ(run->clock_at_return, 1561);
    // Every frame shown is the card with the lens where it was drawn: nothing else changes,
    // and nothing of an earlier position is left behind.
    EXPECT_EQ(run->frames_matching, run->frames);
    EXPECT_GT(run->frames_with_lens, 0);
    EXPECT_TRUE(run->dac_kept);
    // The first frame: X = -142, only the lens's rightmost 10 columns, on rows 36..163.
    EXPECT_EQ(run->first_x, -142);
    for (int y = 0; y < 200; ++y)
        for (int x = 10; x < 320; ++x)
            ASSERT_EQ(run->first_frame[320 * y + x], run->card.pixels[320 * y + x])
                << x << "," << y;
    EXPECT_NE(run->first_frame, run->card.pixels);
    // It ends beyond the right edge, with every page the clean card again.
    EXPECT_GE(run->last_x, 320);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(run->pages[p], run->card.pixels) << p;
}

TEST(Scene8Show, EscStartsTheExitInsteadOfEndingTheShow) {
    struct Case {
        uint16_t esc_at;
        uint16_t earliest_start, latest_start;
        uint16_t first_counted;  // after the start: the exit counts only frames past 100
    };
    const Case cases[] = {
        {50, 100, 100, 1},   // during the slide-in: the lens arrives first
        {500, 500, 502, 0},  // while it wanders: from the next frame's test on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.esc_at);
        const std::unique_ptr<Scene8Run> run = run_scene8(c.esc_at);
        EXPECT_EQ(run->abort_at_return, 0);
        EXPECT_GE(run->ending_start, c.earliest_start);
        EXPECT_LE(run->ending_start, c.latest_start);
        EXPECT_EQ(run->clock_at_return,
                  run->ending_start + c.first_counted + kScene8SlideOutFrames);
        EXPECT_EQ(run->frames_matching, run->frames);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(run->pages[p], run->card.pixels) << p;
    }
}

}  // namespace
