// The shaded solids over the greetings card, run whole on the stand-in PC in virtual time:
// what the monitor shows frame by frame, what the DAC holds, and what the pages hold when the
// scene returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "scenes/scene7_shadowed_solids.h"
#include "scenes/scenes.h"
#include "tests/scenes/scene7_machine.h"

namespace {

using scene7_test::Picture;
using scene7_test::ShowMachine;

// What the monitor showed, with the scene's clock as it stood then.
struct Shown {
    bool in_scene = false;  // composed after the scene set frame_clock to 0
    uint16_t clock = 0;
    uint16_t start = 0;
    bool picture_only = false;  // the pixels are exactly picture 3
    std::array<uint32_t, 256> histogram{};
    std::array<uint8_t, 768> dac{};
};

std::array<uint8_t, 3> entry(const std::array<uint8_t, 768>& dac, int e) {
    return {dac[3 * e], dac[3 * e + 1], dac[3 * e + 2]};
}

// Picture 3's palette with the two ramps the scene writes over it.
std::array<uint8_t, 768> faded_in_palette(const Picture& card, bool blue) {
    std::array<uint8_t, 768> p = card.palette;
    for (int i = 0; i <= 50; ++i) {
        const uint8_t hi = uint8_t(63 - i), lo = uint8_t(29 - i / 2);
        const int red = 3 * (150 - i), other = 3 * (250 - i);
        p[red] = hi, p[red + 1] = lo, p[red + 2] = lo;
        p[other] = lo, p[other + 1] = blue ? lo : hi, p[other + 2] = blue ? hi : lo;
    }
    return p;
}

bool same_entries(const std::array<uint8_t, 768>& a, const std::array<uint8_t, 768>& b, int first,
                  int last) {
    for (int i = 3 * first; i < 3 * (last + 1); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

struct SceneRun {
    std::vector<Shown> shown;
    Picture card;
    std::array<std::vector<uint8_t>, 4> pages;  // 0, 16,000, 32,000, 48,000 at the return
    uint16_t clock_at_return = 0;
    uint16_t start_at_return = 0;
    uint8_t abort_at_return = 0;
    Hook hook_at_return = nullptr;
    std::array<uint8_t, 3> entry0_before{};
    Scene7Object objects_at_return[2];
};

// Runs the scene; press_at_clock presses Esc at the first idle step at which the scene's
// clock has that value (0: never).
std::unique_ptr<SceneRun> run_scene(uint16_t press_at_clock, bool esc_before_start = false) {
    auto run = std::make_unique<SceneRun>();
    ShowMachine show;
    run->card = ShowMachine::decode(kScene7Picture);
    run->entry0_before = entry(show.machine.vga().dac(), 0);
    bool started = false, pressed = false;
    show.host.on_poll = [&] {
        if (scene_hook == scene7_hook) started = true;
        if (press_at_clock != 0 && started && !pressed && frame_clock == press_at_clock) {
            show.press(1);
            pressed = true;
        }
    };
    show.host.on_frame = [&](const platform::Frame& f) {
        Shown s;
        s.in_scene = scene_hook == scene7_hook;
        s.clock = frame_clock;
        s.start = show.machine.vga().displayed_start();
        s.picture_only = std::equal(f.pixels.begin(), f.pixels.end(), run->card.pixels.begin());
        for (uint8_t p : f.pixels) ++s.histogram[p];
        s.dac = f.dac;
        run->shown.push_back(s);
    };
    if (esc_before_start) key_scancode = kScanEsc;
    scene7();
    run->clock_at_return = frame_clock;
    run->start_at_return = display_start;
    run->abort_at_return = abort_requested;
    run->hook_at_return = scene_hook;
    for (int p = 0; p < 4; ++p) run->pages[p] = show.page_pixels(uint16_t(16000 * p));
    run->objects_at_return[0] = scene7_objects[0];
    run->objects_at_return[1] = scene7_objects[1];
    return run;
}

class Scene7Whole : public ::testing::Test {
protected:
    static void SetUpTestSuite() { whole = run_scene(0).release(); }
    static void TearDownTestSuite() {
        delete whole;
        whole = nullptr;
    }
    static const Shown* at_clock(uint16_t clock) {
        for (const Shown& s : whole->shown)
            if (s.in_scene && s.clock == clock) return &s;
        return nullptr;
    }
    static SceneRun* whole;
};
SceneRun* Scene7Whole::whole = nullptr;

TEST_F(Scene7Whole, TheWhitePageFadesInToTheCardFromClockFive) {
    const std::array<uint8_t, 768> target = faded_in_palette(whole->card, false);
    for (const Shown& s : whole->shown) {
        if (!s.in_scene || s.clock > 131) continue;
        SCOPED_TRACE(s.clock);
        if (s.clock <= 6) {
            // The white upload of the set-up, untouched until the hook's first upload.
            for (int e = 1; e <= 255; ++e)
                ASSERT_EQ(entry(s.dac, e), (std::array<uint8_t, 3>{63, 63, 63})) << e;
        } else if (s.clock == 7) {
            // One step toward the card's colours: entry 1 is (37, 39, 25) in the card.
            EXPECT_EQ(entry(s.dac, 1), (std::array<uint8_t, 3>{62, 62, 62}));
        } else if (s.clock == 131) {
            EXPECT_TRUE(same_entries(s.dac, target, 1, 255));
        }
    }
    // Entry 0 lies outside the range and keeps what it held.
    EXPECT_EQ(entry(at_clock(131)->dac, 0), whole->entry0_before);
    ASSERT_NE(at_clock(129), nullptr);
    EXPECT_FALSE(same_entries(at_clock(129)->dac, target, 1, 255));
}

TEST_F(Scene7Whole, SetUpShowsTheColourOnePageWhileTheDacIsWhite) {
    // Frames composed before the hook was installed show page 32,000 once the white is up.
    bool seen_white_page = false;
    for (const Shown& s : whole->shown) {
        if (s.in_scene) break;
        if (s.start != 32000) continue;
        if (s.histogram[1] == 64000 && entry(s.dac, 1) == std::array<uint8_t, 3>{63, 63, 63})
            seen_white_page = true;
    }
    EXPECT_TRUE(seen_white_page);
    // The first frame goes to page 32,000, but the set-up's wait left a tick behind, so the
    // second frame follows at once and page 0 is the first shown; then the rotation.
    std::vector<uint16_t> starts;
    for (const Shown& s : whole->shown)
        if (s.in_scene && s.clock >= 1 && s.clock <= 6) starts.push_back(s.start);
    EXPECT_EQ(starts, (std::vector<uint16_t>{0, 16000, 32000, 0, 16000, 32000}));
}

TEST_F(Scene7Whole, TheSecondRampTurnsFromGreenToBlueFromClock780) {
    const std::array<uint8_t, 768> green = faded_in_palette(whole->card, false);
    const std::array<uint8_t, 768> blue = faded_in_palette(whole->card, true);
    for (uint16_t clock : {721, 780}) {
        SCOPED_TRACE(clock);
        EXPECT_TRUE(same_entries(at_clock(clock)->dac, green, 1, 255));
    }
    EXPECT_FALSE(same_entries(at_clock(790)->dac, green, 200, 250));
    // The fade starts on an upload frame (781); the largest difference, 34, is closed by the
    // step at 848 and shown by the upload at 849.
    EXPECT_FALSE(same_entries(at_clock(848)->dac, blue, 200, 250));
    EXPECT_TRUE(same_entries(at_clock(849)->dac, blue, 1, 255));
    EXPECT_TRUE(same_entries(whole->shown.back().dac, blue, 1, 255));
}

TEST_F(Scene7Whole, EveryFrameShowsOnlyTheWallItsShadowsAndTheTwoRamps) {
    bool pyramid_seen = false, other_seen = false, shadow_seen = false;
    for (const Shown& s : whole->shown) {
        if (!s.in_scene || s.clock < 4) continue;  // page 32,000 holds colour 1 until then
        SCOPED_TRACE(s.clock);
        for (int c = 0; c < 256; ++c) {
            if (s.histogram[c] == 0) continue;
            const bool wall = c == 16 || (c >= 32 && c <= 47);
            const bool shadow = c <= 15;
            const bool pyramid = c >= 100 && c <= 150;
            const bool other = c >= 200 && c <= 250;
            ASSERT_TRUE(wall || shadow || pyramid || other) << c;
            pyramid_seen |= pyramid;
            other_seen |= other;
            shadow_seen |= shadow;  // the card itself uses none of 0..15
        }
    }
    EXPECT_TRUE(pyramid_seen);
    EXPECT_TRUE(other_seen);
    EXPECT_TRUE(shadow_seen);
}

TEST_F(Scene7Whole, TheSolidsLeaveAndThePagesHoldTheCleanCardForTheLastScene) {
    EXPECT_EQ(whole->clock_at_return, kScene7LastFrame + 1);
    EXPECT_EQ(whole->abort_at_return, 0);
    // The last frames show the card alone: both solids and their shadows have flown off.
    EXPECT_TRUE(whole->shown.back().picture_only);
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(whole->pages[p], whole->card.pixels);
    }
    EXPECT_EQ(whole->hook_at_return, scene7_hook);
}

TEST_F(Scene7Whole, ThePyramidBobsRushesAndTheObjectsFlyOff) {
    const Scene7Object& pyramid = whole->objects_at_return[0];
    const Scene7Object& prism = whole->objects_at_return[1];
    // Moved by the last frame, at clock 1551: 111 frames into the fly-off.
    EXPECT_EQ(pyramid.x, -222);
    EXPECT_EQ(pyramid.y, -555);
    EXPECT_EQ(prism.y, 555);
    EXPECT_EQ(prism.vertex_count, kScene7PrismVertices);
    EXPECT_EQ(prism.face_count, 8);
    EXPECT_EQ(pyramid.face_count, 7);
}

TEST(Scene7Esc, BeforeTheFirstFrameLeavesTheWhitePageAndTheWallInTheOtherPages) {
    const std::unique_ptr<SceneRun> run = run_scene(0, true);
    EXPECT_EQ(run->abort_at_return, 1);
    EXPECT_EQ(run->start_at_return, 32000);
    EXPECT_EQ(run->pages[0], run->card.pixels);
    EXPECT_EQ(run->pages[1], run->card.pixels);
    EXPECT_EQ(run->pages[3], run->card.pixels);
    EXPECT_EQ(run->pages[2], std::vector<uint8_t>(64000, 1));
    ASSERT_FALSE(run->shown.empty());
    for (int e = 1; e <= 255; ++e)
        EXPECT_EQ(entry(run->shown.back().dac, e), (std::array<uint8_t, 3>{63, 63, 63})) << e;
}

TEST(Scene7Esc, DuringTheFadeInEndsTheSceneWithThePalettePartlyFaded) {
    const std::unique_ptr<SceneRun> run = run_scene(50);
    EXPECT_EQ(run->abort_at_return, 1);
    EXPECT_LE(run->clock_at_return, 52);
    const std::array<uint8_t, 768>& dac = run->shown.back().dac;
    // 22 or 23 uploads into the fade: entry 1 is on its way from white to (37, 39, 25).
    EXPECT_GT(dac[3], 37);
    EXPECT_LT(dac[3], 63);
    EXPECT_EQ(run->hook_at_return, scene7_hook);
}

}  // namespace
