#include <gtest/gtest.h>

#include <algorithm>

#include "core/state.h"
#include "core/tables.h"
#include "pc/pc.h"
#include "render/column_fillers.h"
#include "scenes/scene2_lit_ring.h"
#include "tests/render/render_machine.h"

namespace {

struct Scene2Ring : render_test::RenderMachine {
    void SetUp() override {
        RenderMachine::SetUp();
        scene2_allocate();
    }
    void TearDown() override { scene2_release(); }

    const int16_t* vertex(int k, int p) const { return scene2_vertices + 3 * (10 * k + p); }
};

TEST_F(Scene2Ring, ProfileComesOutOfTheSineTablesAsTabled) {
    int16_t r[10], h[10];
    scene2_build_profile(r, h);
    const int16_t want_r[10] = {68, 68, 92, 108, 120, 126, 126, 120, 108, 92};
    const int16_t want_h[10] = {63, -32, -58, -46, -30, -11, 10, 29, 45, 57};
    for (int p = 0; p < 10; ++p) {
        EXPECT_EQ(r[p], want_r[p]) << "slot " << p;
        EXPECT_EQ(h[p], want_h[p]) << "slot " << p;
    }
}

TEST_F(Scene2Ring, VerticesTurnTheProfileAboutTheVerticalAxis) {
    // Slice 0 takes the profile as it is; the others go through the Q15 products, so a
    // quarter turn leaves x at 0 and z one unit short.
    struct Case {
        int k, p;
        int16_t x, y, z;
    } const cases[] = {
        {0, 0, 68, 63, 0},     {0, 5, 126, -11, 0},  {5, 5, 0, -11, 125},  {10, 3, -108, -46, 0},
        {15, 4, 0, -30, -120}, {1, 5, 119, -11, 38}, {19, 9, 87, 57, -29},
    };
    for (const Case& c : cases) {
        const int16_t* v = vertex(c.k, c.p);
        EXPECT_EQ(v[0], c.x) << "slice " << c.k << " slot " << c.p;
        EXPECT_EQ(v[1], c.y) << "slice " << c.k << " slot " << c.p;
        EXPECT_EQ(v[2], c.z) << "slice " << c.k << " slot " << c.p;
    }
}

TEST_F(Scene2Ring, FacesRunSlotMajorAndWrapAroundBothWays) {
    struct Case {
        int face;
        uint16_t a, b, c, d;
    } const cases[] = {
        {0, 1, 11, 10, 0},       // p 0, k 0
        {19, 191, 1, 0, 190},    // k + 1 wraps to slice 0
        {20 * 9, 0, 10, 19, 9},  // p + 1 wraps to slot 0
        {199, 190, 0, 9, 199},   // both
        {20 * 4 + 7, 75, 85, 84, 74},
    };
    for (const Case& c : cases) {
        const uint16_t* f = scene2_faces + 4 * c.face;
        EXPECT_EQ(f[0], c.a) << "face " << c.face;
        EXPECT_EQ(f[1], c.b) << "face " << c.face;
        EXPECT_EQ(f[2], c.c) << "face " << c.face;
        EXPECT_EQ(f[3], c.d) << "face " << c.face;
    }
}

TEST_F(Scene2Ring, FlyInEndsWithoutAJump) {
    struct Case {
        uint16_t t;
        int16_t tx;
    } const cases[] = {{0, -300}, {1, -297}, {99, -3}, {100, 0}, {101, 0}, {828, 0}};
    for (const Case& c : cases) EXPECT_EQ(scene2_translation_x(c.t), c.tx) << "tick " << c.t;
}

// What the fillers need of the data, over every tick the scene draws, with the values as
// one frame reads them: rows on the screen, X, Y and Z' inside the squares table, depth in
// range; and where the ring stands on the screen.
TEST_F(Scene2Ring, EveryTickKeepsTheFillersInRange) {
    for (uint16_t t = 0; t <= kScene2LastTick; ++t) {
        scene2_transform_ring(scene2_translation_x(t), uint16_t((3 * t) % 360), uint16_t(t % 360),
                              uint16_t((t / 2) % 360));
        int16_t min_sx = 32767, max_sx = -32768;
        for (int i = 0; i < kScene2Vertices; ++i) {
            ASSERT_GE(scene2_screen_y[i], 0) << "tick " << t << " vertex " << i;
            ASSERT_LE(scene2_screen_y[i], 199) << "tick " << t << " vertex " << i;
            ASSERT_GE(scene2_camera_z[i], 470) << "tick " << t;
            ASSERT_LE(scene2_camera_z[i], 4000) << "tick " << t;
            const int16_t z = int16_t(scene2_camera_z[i] - kScene2Depth + kScene2GlowDepth);
            for (int16_t v : {scene2_camera_x[i], scene2_camera_y[i], z}) {
                ASSERT_GE(v, -511) << "tick " << t;
                ASSERT_LE(v, 511) << "tick " << t;
            }
            min_sx = std::min(min_sx, scene2_screen_x[i]);
            max_sx = std::max(max_sx, scene2_screen_x[i]);
        }
        if (t == 0) {
            EXPECT_EQ(min_sx, -207);
            EXPECT_EQ(max_sx, 23);
        }
        if (t == 75) {
            EXPECT_LT(min_sx, 0);
        }
        if (t >= 76) {
            EXPECT_GE(min_sx, 0) << "tick " << t;
            EXPECT_LE(max_sx, 319) << "tick " << t;
        }
    }
}

TEST_F(Scene2Ring, CentredRingDrawsOnlyInsideItsDirtyBoxAndGlowsAtItsFront) {
    // Centred ring: the faces that pass the test leave the card only inside the dirty box.
    fill_page(0, 200);
    dirty_top = 199, dirty_bottom = 0, dirty_left = 319, dirty_right = 0;
    scene2_transform_ring(0, 120, 40, 20);
    scene2_draw_faces(0);
    int drawn = 0, outside = 0, lowest = 255;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t c = pixel(0, x, y);
            if (c == 200) continue;
            ++drawn;
            lowest = std::min<int>(lowest, c);
            if (x < dirty_left || x > dirty_right || y < dirty_top || y > dirty_bottom) ++outside;
        }
    EXPECT_GT(drawn, 8000);
    EXPECT_EQ(outside, 0);
    // The ring's near side is about 100 units from the glowing point: a bright colour.
    EXPECT_GE(lowest, 1);
    EXPECT_LE(lowest, 12);
}

}  // namespace
