// The textured cube over the title card, on the stand-in PC in virtual time: what its planes
// and its DAC hold while the scene runs and after it returns.
#include "scenes/scene1_title_cube.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/textured_columns.h"
#include "render/transform.h"
#include "scenes/scenes.h"
#include "tests/support/scene_machine.h"

namespace {

using scene_test::Picture;

// What the monitor showed, with the scene's clock and fader as they stood at that moment.
struct Shown {
    uint16_t clock = 0;
    uint8_t steps = 0;
    bool blanked = false;
    uint16_t start = 0;
    bool title_only = false;  // the pixels are exactly the title card
    std::array<uint8_t, 768> dac{};
};

// The machine as the main line hands it to the first scene: tables, keyboard handler, palette
// buffers, the graphics mode, the fader as frame hook and the retrace-locked interrupt running.
struct Scene1 : ::testing::Test {
    scene_test::SceneMachine pc{10000};
    scene_test::FrameHost& host = pc.host;
    platform::Machine& machine = pc.machine;
    Picture title, rose;
    std::vector<Shown> shown;
    bool record_pixels = true;

    void SetUp() override {
        title = scene_test::decode_checked(0);
        rose = scene_test::decode_checked(2);
        column_store_mode = 0;
        // The dirty rectangles as the program starts: all 0.
        dirty_top = dirty_bottom = prev_dirty_top = prev_dirty_bottom = 0;
        dirty_left = dirty_right = prev_dirty_left = prev_dirty_right = 0;
        retrace_ticks = 0;
        host.on_frame = [this](const platform::Frame& f) {
            Shown s;
            s.clock = frame_clock;
            s.steps = fade_steps;
            s.blanked = f.blanked;
            s.start = machine.vga().displayed_start();
            s.title_only =
                !f.blanked && std::equal(f.pixels.begin(), f.pixels.end(), title.pixels.begin());
            s.dac = f.dac;
            shown.push_back(s);
        };
    }
    void TearDown() override { scene_test::hand_back(host); }

    platform::Vga& vga() { return machine.vga(); }
    uint8_t pixel(uint16_t page, int x, int y) { return scene_test::pixel(vga(), page, x, y); }
    // Pixels of the page that differ from the title card; empty when it is the card.
    struct Changes {
        int count = 0, left = 320, right = -1, top = 200, bottom = -1;
        bool only_rose_colours = true;  // the rose's texture uses entries 0..16 only
    };
    Changes changes(uint16_t page) {
        Changes c;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint8_t p = pixel(page, x, y);
                if (p == title.pixels[size_t(320 * y + x)]) continue;
                ++c.count;
                c.left = std::min(c.left, x), c.right = std::max(c.right, x);
                c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
                if (p > 16) c.only_rose_colours = false;
            }
        return c;
    }
    void put_title(uint16_t page) { scene_test::put_page(vga(), page, title.pixels); }
    const Shown* first_shown_at(uint16_t clock) const {
        for (const Shown& s : shown)
            if (!s.blanked && s.clock == clock) return &s;
        return nullptr;
    }
};

TEST_F(Scene1, TheCubeCentreFliesFromRightToLeftOfTheScreen) {
    struct Case {
        uint16_t tick;
        int16_t column;
    } cases[] = {{0, 409}, {280, 160}, {576, -104}};
    for (const Case& c : cases) {
        const Vec16 t = scene1_translation(c.tick);
        EXPECT_EQ(t.y, 0);
        EXPECT_EQ(project_sx(t.x, t.z), c.column) << "tick " << c.tick;
    }
}

// Drawn at a given tick into a page holding the card: nothing at the two ends of the flight;
// in the middle rose texels around the projected centre, within the outline of the cube's
// bounding sphere (half-diagonal 220 at depth 1076: 101 columns and 84 rows from the centre).
TEST_F(Scene1, TheCubeIsOffScreenAtTheEndsAndCrossesTheMiddleAtTick280) {
    scene1_set_up();
    struct Case {
        uint16_t tick;
        int centre;  // column of the cube's centre; 0: nothing drawn
    } cases[] = {{0, 0}, {576, 0}, {250, 186}, {280, 160}, {310, 133}};
    for (const Case& c : cases) {
        put_title(0);
        dirty_rectangle_bookkeeping();
        scene1_draw_cube(c.tick, 0);
        const Changes ch = changes(0);
        SCOPED_TRACE(testing::Message() << "tick " << c.tick);
        if (c.centre == 0) {
            EXPECT_EQ(ch.count, 0);
            // Every face was rejected by the bounds check: the dirty rectangle stays empty.
            EXPECT_EQ(dirty_left, 319);
            EXPECT_EQ(dirty_right, 0);
            EXPECT_EQ(dirty_top, 199);
            EXPECT_EQ(dirty_bottom, 0);
            continue;
        }
        ASSERT_GT(ch.count, 0);
        EXPECT_TRUE(ch.only_rose_colours);
        EXPECT_NE(pixel(0, c.centre, 100), title.pixels[size_t(320 * 100 + c.centre)]);
        EXPECT_LT(ch.left, c.centre);
        EXPECT_GT(ch.right, c.centre);
        EXPECT_GE(ch.left, c.centre - 101);
        EXPECT_LE(ch.right, c.centre + 101);
        EXPECT_GE(ch.top, 100 - 84);
        EXPECT_LE(ch.bottom, 100 + 84);
        // What was drawn lies inside the frame's dirty rectangle.
        EXPECT_GE(ch.left, dirty_left);
        EXPECT_LE(ch.right, dirty_right);
        EXPECT_GE(ch.top, dirty_top);
        EXPECT_LE(ch.bottom, dirty_bottom);
    }
    EXPECT_EQ(column_store_mode, 0);  // the scene's polygon leaves the mode as it was
    EXPECT_EQ(active_column_top, column_top_y);
    EXPECT_EQ(active_column_bottom, column_bottom_y);
    scene1_tear_down();
}

// At every tick of the flight: the cube draws only rose texels, all inside the frame's dirty
// rectangle (which the erase two frames later relies on) and inside the outline of its bounding
// sphere as seen from the eye, so no corner row ever wraps around the column tables.
TEST_F(Scene1, EveryFrameDrawsOnlyTheCubeInsideItsDirtyRectangle) {
    scene1_set_up();
    const double radius = 127.0 * std::sqrt(3.0) + 2;  // a little slack for the rounding
    for (uint16_t tick = 0; tick <= kScene1LastTick + 1; ++tick) {
        put_title(0);
        dirty_rectangle_bookkeeping();
        scene1_draw_cube(tick, 0);
        const Changes ch = changes(0);
        if (ch.count == 0) continue;
        SCOPED_TRACE(testing::Message() << "tick " << tick);
        EXPECT_TRUE(ch.only_rose_colours);
        EXPECT_GE(ch.left, dirty_left);
        EXPECT_LE(ch.right, dirty_right);
        EXPECT_GE(ch.top, dirty_top);
        EXPECT_LE(ch.bottom, dirty_bottom);
        // Tangents from the eye to the sphere in the horizontal and the vertical plane.
        const Vec16 t = scene1_translation(tick);
        const double d = std::hypot(double(t.x), double(t.z));
        const double phi = std::atan2(double(t.x), double(t.z)), spread = std::asin(radius / d);
        EXPECT_GE(ch.left, int(std::floor(160 + 480 * std::tan(phi - spread))));
        EXPECT_LE(ch.right, int(std::ceil(160 + 480 * std::tan(phi + spread))));
        const double rows = 400 * std::tan(std::asin(radius / t.z));
        EXPECT_GE(ch.top, int(std::floor(100 - rows)));
        EXPECT_LE(ch.bottom, int(std::ceil(100 + rows)));
    }
    scene1_tear_down();
}

// Camera point of a cube vertex at tick t, in exact arithmetic: turned about the vertical
// axis by 2t, about the horizontal axis by t, in the screen plane by t div 2, then moved.
std::array<double, 3> exact_camera_point(int vertex, uint16_t t) {
    const double rad = 3.14159265358979323846 / 180;
    const double a1 = (2 * t % 360) * rad, a2 = (t % 360) * rad, a3 = (t / 2 % 360) * rad;
    double x = cube_vertex_table[3 * vertex], y = cube_vertex_table[3 * vertex + 1],
           z = cube_vertex_table[3 * vertex + 2];
    double nx = std::cos(a1) * x - std::sin(a1) * z, nz = std::sin(a1) * x + std::cos(a1) * z;
    x = nx, z = nz;
    double ny = std::cos(a2) * y - std::sin(a2) * z;
    nz = std::sin(a2) * y + std::cos(a2) * z;
    y = ny, z = nz;
    nx = std::cos(a3) * x + std::sin(a3) * y;
    ny = -std::sin(a3) * x + std::cos(a3) * y;
    const Vec16 tr = scene1_translation(t);
    return {nx + tr.x, ny + tr.y, z + tr.z};
}

// The fixed-point face test agrees with the exact one wherever a face is not close to
// edge-on, and never shows two opposite faces at once.
TEST_F(Scene1, TheFaceTestShowsTheFacesTurnedToTheEye) {
    scene1_set_up();
    constexpr uint8_t kOpposite[3][2] = {{0, 5}, {1, 4}, {2, 3}};
    for (uint16_t tick = 0; tick <= kScene1LastTick + 1; ++tick) {
        const uint8_t drawn = scene1_draw_cube(tick, 0);
        SCOPED_TRACE(testing::Message() << "tick " << tick);
        for (const auto& pair : kOpposite)
            EXPECT_FALSE(drawn >> pair[0] & drawn >> pair[1] & 1) << int(pair[0]);
        for (int face = 0; face < 6; ++face) {
            const uint8_t* corner = scene1_cube_faces + 13 * face;
            const auto p0 = exact_camera_point(corner[0], tick);
            const auto p1 = exact_camera_point(corner[3], tick);
            const auto p2 = exact_camera_point(corner[6], tick);
            const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                 e1[0] * e2[1] - e1[1] * e2[0]};
            const double facing = -(p0[0] * n[0] + p0[1] * n[1] + p0[2] * n[2]);
            const double scale = std::hypot(p0[0], p0[1], p0[2]) * std::hypot(n[0], n[1], n[2]);
            // The halved points and the normal shifted by 8 leave about 1.5 % of slack: within
            // it, near edge-on, the rounding decides.
            if (std::abs(facing) < 0.02 * scale) continue;
            EXPECT_EQ((drawn >> face & 1) != 0, facing > 0)
                << "face " << face << " ratio " << facing / scale;
        }
    }
    scene1_tear_down();
}

TEST_F(Scene1, TheFadeStartsAtTickOneAndEndsOnBothPictures) {
    scene1();
    // The set-up shows nothing: the screen is off until the card is in all pages.
    ASSERT_FALSE(shown.empty());
    const Shown* first = nullptr;
    for (const Shown& s : shown)
        if (!s.blanked) {
            first = &s;
            break;
        }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->clock, 1);  // the fader has counted the first frame when it is shown
    EXPECT_TRUE(first->title_only);
    // Darkened: every entry the card uses shows black or one unit above.
    for (int e = 17; e < 256; ++e)
        for (int c = 0; c < 3; ++c) EXPECT_LE(first->dac[size_t(3 * e + c)], 1) << "entry " << e;
    EXPECT_EQ(first->dac[0] | first->dac[1] | first->dac[2], 0);

    // The monitor composes each frame after the fader and before the scene hook: the hook
    // sets 64 steps at tick 1, tick 2 is a step frame, tick 3 the first upload.
    struct Case {
        uint16_t clock;
        uint8_t steps;
        bool dac_as_at_first;
    } cases[] = {{1, 0, true},   {2, 64, true},   {3, 63, false}, {4, 63, false},
                 {5, 62, false}, {128, 1, false}, {129, 0, false}};
    for (const Case& c : cases) {
        const Shown* s = first_shown_at(c.clock);
        ASSERT_NE(s, nullptr) << "clock " << c.clock;
        EXPECT_EQ(s->steps, c.steps) << "clock " << c.clock;
        EXPECT_EQ(s->dac == first->dac, c.dac_as_at_first) << "clock " << c.clock;
    }
    // After 64 uploads entries 0..16 hold the rose's colours and 17..254 the card's;
    // entry 255 is outside the fade and stays dark.
    const Shown* done = first_shown_at(130);
    ASSERT_NE(done, nullptr);
    for (int e = 0; e < 255; ++e)
        for (int c = 0; c < 3; ++c) {
            const size_t i = size_t(3 * e + c);
            EXPECT_EQ(done->dac[i], e < 17 ? rose.palette[i] : title.palette[i]) << "entry " << e;
        }
    for (int c = 0; c < 3; ++c) EXPECT_EQ(done->dac[size_t(765 + c)], first->dac[size_t(765 + c)]);
    EXPECT_EQ(shown.back().dac, done->dac);
}

TEST_F(Scene1, EndsAfterTick575WithTheTitleCardInAllFourPages) {
    const uint32_t free_before = dos_free_memory();
    scene1();
    EXPECT_EQ(abort_requested, 0);
    EXPECT_EQ(frame_clock, 576);  // drawing is far quicker than a frame here
    EXPECT_EQ(scene_hook, scene1_hook);
    EXPECT_TRUE(display_start == 0 || display_start == 16000 || display_start == 32000);
    for (uint16_t page : {0, 16000, 32000, 48000})
        EXPECT_EQ(changes(page).count, 0) << "page " << page;
    EXPECT_EQ(dos_free_memory(), free_before);

    // The three drawn pages take turns on the monitor; the clean page is never shown, and
    // the cube was on screen in between.
    int with_cube = 0;
    for (const Shown& s : shown) {
        if (s.blanked) continue;
        EXPECT_TRUE(s.start == 0 || s.start == 16000 || s.start == 32000) << s.start;
        if (!s.title_only) ++with_cube;
    }
    EXPECT_GT(with_cube, 400);
    const Shown* centre = first_shown_at(281);  // the page drawn at tick 280
    ASSERT_NE(centre, nullptr);
    EXPECT_FALSE(centre->title_only);
    EXPECT_TRUE(shown.back().title_only);
}

TEST_F(Scene1, EscDuringTheSetUpEndsTheSceneBeforeTheCubeIsDrawn) {
    bool pressed = false;
    host.on_poll = [&] {
        if (!pressed && vga().screen_is_off() && scene_hook != scene1_hook) {
            machine.keyboard().press(kScanEsc);
            pressed = true;
        }
    };
    const uint16_t start_before = vga().start_address();
    scene1();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(abort_requested, 1);
    EXPECT_EQ(frame_clock, 0);
    EXPECT_EQ(scene_hook, scene1_hook);
    // No page was shown or drawn into, and nothing was erased or left dirty.
    EXPECT_EQ(vga().start_address(), start_before);
    EXPECT_EQ(display_start, 0);
    EXPECT_EQ(dirty_left | dirty_right | dirty_top | dirty_bottom, 0);
    for (uint16_t page : {0, 16000, 32000, 48000})
        EXPECT_EQ(changes(page).count, 0) << "page " << page;
    EXPECT_FALSE(vga().screen_is_off());
}

}  // namespace
