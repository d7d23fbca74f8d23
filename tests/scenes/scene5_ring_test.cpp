// The ring's tables, its motion, the range of its arithmetic over the whole animation, and the
// face filler's clipping.
#include <algorithm>
#include <cstdlib>

#include "core/state.h"
#include "render/light.h"
#include "render/row_spans.h"
#include "render/transform.h"
#include "scenes/kit.h"
#include "scenes/scene5_flying_ring.h"
#include "tests/render/render_machine.h"

namespace {

using render_test::RenderMachine;

struct Scene5Ring : RenderMachine {};

TEST_F(Scene5Ring, ProfileIsTheOuterArcAndTheFlatInnerWall) {
    struct Slot {
        int theta, r, y, revolved;
    } slots[kRingSlots] = {
        {72, 83, 60, 82},     {270, 64, -64, 63},   {288, 83, -61, 82}, {306, 101, -52, 100},
        {324, 115, -38, 114}, {342, 124, -20, 123}, {0, 127, 0, 126},   {18, 124, 19, 123},
        {36, 115, 37, 114},   {54, 101, 51, 100},
    };
    int16_t profile[3 * kRingSlots] = {};
    scene5_build_ring_profile(profile);
    std::vector<int16_t> vertices(3 * kRingVertices);
    scene5_build_ring_vertices(vertices.data());
    for (int i = 0; i < kRingSlots; ++i) {
        SCOPED_TRACE(testing::Message() << "slot " << i << " theta " << slots[i].theta);
        EXPECT_EQ(profile[3 * i], slots[i].r);
        EXPECT_EQ(profile[3 * i + 1], slots[i].y);
        EXPECT_EQ(profile[3 * i + 2], 0);
        // Segment 0 replaces the profile point with its revolved radius.
        EXPECT_EQ(vertices[3 * i], slots[i].revolved);
        EXPECT_EQ(vertices[3 * i + 1], slots[i].y);
        EXPECT_EQ(vertices[3 * i + 2], 0);
    }
}

TEST_F(Scene5Ring, VerticesRevolveTheShortenedRadius) {
    struct Case {
        int vertex, x, y, z;
    } cases[] = {
        {10, 77, 60, 25},     // segment 1, slot 0
        {56, 0, 0, 125},      // segment 5, slot 6: a quarter turn
        {106, -126, 0, 0},    // segment 10, slot 6: half a turn; cosine 180 is -32766
        {156, 0, 0, -126},    // segment 15, slot 6: sine 270 is -32766
        {191, 59, -64, -20},  // segment 19, slot 1
    };
    std::vector<int16_t> v(3 * kRingVertices);
    scene5_build_ring_vertices(v.data());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vertex " << c.vertex);
        EXPECT_EQ(v[3 * c.vertex], c.x);
        EXPECT_EQ(v[3 * c.vertex + 1], c.y);
        EXPECT_EQ(v[3 * c.vertex + 2], c.z);
    }
}

TEST(KitRingFaces, SlotMajorQuadsWrapAtTheLastSlotAndSegment) {
    struct Case {
        int entry;
        uint16_t v[4];
    } cases[] = {
        {0, {1, 11, 10, 0}},  {1, {11, 21, 20, 10}}, {19, {191, 1, 0, 190}},
        {20, {2, 12, 11, 1}}, {180, {0, 10, 19, 9}}, {199, {190, 0, 9, 199}},
    };
    std::vector<uint16_t> faces(4 * kRingFaces);
    build_ring_faces(faces.data(), kRingSlots, kRingSegments);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(faces[4 * c.entry + k], c.v[k]);
    }
}

// The hook's state after the hook has run for frames 1..f, from the scene's first values.
TEST(Scene5Hook, MotionPhasesEndWhereTheyShould) {
    struct Check {
        uint16_t frame;
        int distance, a, b, c;
    } checks[] = {
        {1, 76, 0, 90, 0},         {99, 664, 0, 90, 0},       {100, 663, 0, 90, 0},
        {221, 542, 0, 90, 0},      {222, 542, 1, 89, 2},      {311, 542, 90, 0, 180},
        {312, 542, 91, 359, 182},  {401, 542, 180, 270, 360}, {402, 542, 181, 269, 2},
        {581, 542, 360, 90, 360},  {582, 542, 360, 91, 360},  {761, 542, 360, 270, 360},
        {762, 538, 360, 270, 360}, {860, 146, 360, 270, 360}, {878, 74, 360, 270, 360},
        {879, 70, 360, 270, 360},  {1000, 70, 360, 270, 360},
    };
    scene5_angle_a = 0, scene5_angle_b = 90, scene5_angle_c = 0, scene5_distance = 70;
    uint16_t f = 0;
    for (const Check& c : checks) {
        while (f < c.frame) {
            frame_clock = ++f;
            scene5_hook();
        }
        SCOPED_TRACE(testing::Message() << "frame " << c.frame);
        EXPECT_EQ(scene5_distance, c.distance);
        EXPECT_EQ(scene5_angle_a, c.a);
        EXPECT_EQ(scene5_angle_b, c.b);
        EXPECT_EQ(scene5_angle_c, c.c);
    }
}

// Every hook state the frames can see, from frame 0 to 860: the projection never divides by
// zero or overflows, and the light gives exactly the ramp's 50 entries minus the top one.
TEST_F(Scene5Ring, WholeAnimationStaysInRange) {
    scene5_set_up();
    int min_z = 32767, min_intensity = 99, max_intensity = -1;
    int frame0_reach = 0;
    for (uint16_t f = 0; f <= kScene5LastTick; ++f) {
        if (f > 0) {
            frame_clock = f;
            scene5_hook();
        }
        scene5_transform();
        for (int k = 0; k < kRingVertices; ++k) {
            const int32_t z = scene5_camera_z[k];
            min_z = std::min<int>(min_z, z);
            ASSERT_GE(z >> 2, 1) << "frame " << f << " vertex " << k;
            const int32_t px = int32_t(scene5_camera_x[k]) * 144,
                          py = int32_t(scene5_camera_y[k]) * 120;
            ASSERT_LT(std::abs(px), 32768);  // the products are 16-bit
            ASSERT_LT(std::abs(py), 32768);
            ASSERT_EQ(scene5_screen_x[k], px / (z >> 2) + 160) << "frame " << f << " vertex " << k;
            ASSERT_EQ(scene5_screen_y[k], 100 - py / (z >> 2)) << "frame " << f << " vertex " << k;
            if (f == 0) {
                frame0_reach = std::max(frame0_reach, std::abs(scene5_screen_x[k] - 160));
                frame0_reach = std::max(frame0_reach, std::abs(scene5_screen_y[k] - 100));
            }
        }
        for (int face = 0; face < kRingFaces; ++face) {
            const uint16_t* v = scene5_ring_faces + 4 * face;
            auto p = [](uint16_t i) {
                return Vec16{scene5_camera_x[i], scene5_camera_y[i], scene5_camera_z[i]};
            };
            const Vec32 n = face_normal_16(p(v[0]), p(v[1]), p(v[2]), 0);
            if (face_test(p(v[0]), n, 0) <= 0) continue;
            const int16_t i =
                light_intensity(-915, 150, scene5_distance, 8 * n.x, 8 * n.y, 8 * n.z);
            min_intensity = std::min<int>(min_intensity, i);
            max_intensity = std::max<int>(max_intensity, i);
        }
    }
    scene5_tear_down();
    EXPECT_EQ(min_z, 6);
    EXPECT_EQ(min_intensity, 0);
    EXPECT_EQ(max_intensity, 49);
    // Around the camera the points reach thousands of rows and columns off screen.
    EXPECT_GT(frame0_reach, 8000);
    EXPECT_LT(frame0_reach, 10000);
}

struct Scene5Filler : RenderMachine {
    int16_t left[kRingRows] = {}, right[kRingRows] = {};
    void SetUp() override {
        RenderMachine::SetUp();
        scene5_row_left = left;
        scene5_row_right = right;
    }
    // Expected colour c on pixels [l(y), r(y)) of rows y in rows, 0 elsewhere.
    template <typename Span>
    void expect_page(uint16_t page, uint8_t c, Span span) {
        for (int y = 0; y < 200; ++y) {
            int l = 0, r = 0;
            span(y, l, r);
            for (int x = 0; x < 320; ++x) {
                const uint8_t want = (x >= l && x < r) ? c : 0;
                ASSERT_EQ(pixel(page, x, y), want) << "x " << x << " y " << y;
            }
        }
    }
};

TEST_F(Scene5Filler, EdgesFarAboveAndBelowTheScreenClipToTheirTrueRows) {
    // A band between x = y + 40 (going up, the left edge) and x = y + 200 (going down, the
    // right edge), with its corners 9,000 rows off screen.
    const int16_t xs[4] = {-8960, -8800, 9200, 9040};
    const int16_t ys[4] = {-9000, -9000, 9000, 9000};
    scene5_fill_face(xs, ys, 120, 16000);
    expect_page(16000, 120, [](int y, int& l, int& r) {
        if (y == 0) return;  // the top row of the box is not filled
        l = std::max(0, y + 40);
        r = std::min(319, y + 200);
    });
    expect_page(0, 0, [](int, int&, int&) {});
}

TEST_F(Scene5Filler, FacesEntirelyAboveOrBelowTheScreenDrawNothing) {
    struct Case {
        const char* what;
        int16_t xs[4], ys[4];
    } cases[] = {
        {"above", {0, 300, 300, 0}, {-500, -400, -1, -3}},
        {"far above", {-9000, 9000, 9000, -9000}, {-9000, -9000, -2, -2}},
        {"below", {0, 300, 300, 0}, {200, 210, 900, 205}},
        {"far below", {-9000, 9000, 9000, -9000}, {200, 200, 9000, 9000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int y = 0; y < kRingRows; ++y) left[y] = right[y] = -999;
        scene5_fill_face(c.xs, c.ys, 130, 0);
        expect_page(0, 0, [](int, int&, int&) {});
        for (int y = 0; y < kRingRows; ++y) {
            ASSERT_EQ(left[y], -999) << y;
            ASSERT_EQ(right[y], -999) << y;
        }
    }
}

TEST_F(Scene5Filler, EdgesFlatAfterClippingLeaveTheBottomRowToTheirNeighbours) {
    // Two corners on row 199, one below: the edges to and from it both clip to row 199. Were
    // they stored as horizontal edges, the last would leave row 199 empty.
    const int16_t xs[4] = {150, 51, 150, 249};
    const int16_t ys[4] = {300, 199, 100, 199};
    scene5_fill_face(xs, ys, 140, 0);
    for (int x = 0; x < 320; ++x)
        EXPECT_EQ(pixel(0, x, 199), (x >= 51 && x < 249) ? 140 : 0) << "x " << x;
    // The diamond's upper half: row y covers 150 - (y - 100) up to 150 + (y - 100).
    for (int y = 101; y < 199; ++y) {
        const int half = y - 100;
        EXPECT_EQ(pixel(0, 150 - half, y), 140) << y;
        EXPECT_EQ(pixel(0, 150 - half - 1, y), 0) << y;
        EXPECT_EQ(pixel(0, 150 + half - 1, y), 140) << y;
        EXPECT_EQ(pixel(0, 150 + half, y), 0) << y;
    }
}

TEST_F(Scene5Filler, OnScreenFacesFillAsTheSharedRowFiller) {
    struct Case {
        int16_t xs[4], ys[4];
    } cases[] = {
        {{10, 90, 80, 20}, {10, 20, 70, 60}},       {{200, 319, 300, 150}, {0, 50, 199, 120}},
        {{-40, 60, 50, -30}, {30, 30, 150, 150}},    // partly left of the screen
        {{280, 400, 390, 290}, {5, 10, 190, 180}},   // partly right of the screen
        {{161, 163, 162, 160}, {90, 91, 110, 109}},  // thin: spans inside one byte
    };
    int16_t ref_left[kRingRows] = {}, ref_right[kRingRows] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first corner " << c.xs[0] << "," << c.ys[0]);
        fill_page(0, 0);
        fill_page(16000, 0);
        scene5_fill_face(c.xs, c.ys, 110, 0);
        active_row_left = ref_left;
        active_row_right = ref_right;
        fill_flat_polygon(4, c.xs, c.ys, 110, 16000);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(pixel(0, x, y), pixel(16000, x, y)) << "x " << x << " y " << y;
    }
}

}  // namespace
