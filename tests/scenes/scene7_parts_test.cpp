// The pieces of the shaded-solids scene on their own: the object tables, the shadow filler on
// the VGA planes, and the motion with its phase thresholds.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "render/row_spans.h"
#include "scenes/scene7_shadowed_solids.h"
#include "tests/render/render_machine.h"

namespace {

struct Solid {
    const char* name;
    const int8_t* vertices;
    int vertex_count;
    const uint8_t* faces;
    int face_bytes;
    int face_count;
};

const Solid kSolids[] = {
    {"pyramid", scene7_hex_pyramid_vertices, kScene7PyramidVertices, scene7_hex_pyramid_faces,
     kScene7PyramidFaceBytes, 7},
    {"cube", scene7_cube_vertices, kScene7CubeVertices, scene7_cube_faces, kScene7CubeFaceBytes, 6},
    {"prism", scene7_hex_prism_vertices, kScene7PrismVertices, scene7_hex_prism_faces,
     kScene7PrismFaceBytes, 8},
};

// Faces as lists of vertex indices, any negative byte closing one.
std::vector<std::vector<int>> faces_of(const Solid& s) {
    std::vector<std::vector<int>> faces(1);
    for (int b = 0; b < s.face_bytes; ++b) {
        const int8_t v = int8_t(s.faces[b]);
        if (v < 0) faces.emplace_back();
        else faces.back().push_back(v);
    }
    faces.pop_back();
    return faces;
}

TEST(Scene7Tables, EverySolidIsClosedAndEveryFaceTurnsOutwards) {
    for (const Solid& s : kSolids) {
        SCOPED_TRACE(s.name);
        const std::vector<std::vector<int>> faces = faces_of(s);
        ASSERT_EQ(int(faces.size()), s.face_count);
        std::map<std::pair<int, int>, int> edges;
        auto at = [&](int v, int axis) { return int32_t(s.vertices[3 * v + axis]); };
        for (const std::vector<int>& f : faces) {
            ASSERT_GE(f.size(), 3u);
            for (size_t i = 0; i < f.size(); ++i) {
                ASSERT_LT(f[i], s.vertex_count);
                ++edges[{f[i], f[(i + 1) % f.size()]}];
            }
            // The normal the scene forms from the first two edges points away from the centre
            // (the viewer then sees the face clockwise when it faces him).
            int32_t e1[3], e2[3], centre[3] = {0, 0, 0};
            for (int a = 0; a < 3; ++a) {
                e1[a] = at(f[1], a) - at(f[0], a);
                e2[a] = at(f[2], a) - at(f[0], a);
                for (int v : f) centre[a] += at(v, a);
            }
            const int32_t n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                  e1[0] * e2[1] - e1[1] * e2[0]};
            EXPECT_GT(
                int64_t(n[0]) * centre[0] + int64_t(n[1]) * centre[1] + int64_t(n[2]) * centre[2],
                0);
        }
        // Closed and consistently turned: every edge once each way.
        for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1);
            EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << edge.second;
        }
    }
    // The cube's fifth face ends with FEh, which closes it like FFh.
    EXPECT_EQ(scene7_cube_faces[24], 0xFE);
}

struct Scene7Shadow : render_test::RenderMachine {
    int16_t left[200] = {}, right[200] = {};
    void SetUp() override {
        RenderMachine::SetUp();
        active_row_left = left;
        active_row_right = right;
    }
    // A wall of the card's colours and black, in stripes that cross the byte boundaries.
    static uint8_t wall(int x, int y) {
        static const uint8_t colours[] = {32, 33, 47, 16, 40, 1, 35};
        return colours[(x / 3 + y / 5) % 7];
    }
    void put_wall(uint16_t page) {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) set_pixel(page, x, y, wall(x, y));
    }
};

struct ShadowCase {
    const char* what;
    std::vector<int16_t> xs, ys;
};

TEST_F(Scene7Shadow, ClearBitFiveOnExactlyTheSpansTheFlatFillerFills) {
    const ShadowCase cases[] = {
        {"triangle", {10, 90, 30}, {20, 60, 110}},
        {"quad inside one byte column", {5, 7, 7, 5}, {10, 10, 30, 30}},
        {"hexagon over the top edge", {100, 160, 190, 160, 100, 70}, {-40, -40, 20, 80, 80, 20}},
        {"quad over the bottom and right edges", {250, 400, 380, 240}, {150, 160, 260, 240}},
        {"quad over the left edge", {-50, 40, 30, -60}, {120, 130, 190, 180}},
    };
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int16_t n = int16_t(c.xs.size());
        put_wall(0);
        fill_page(16000, 0);
        fill_flat_polygon(n, c.xs.data(), c.ys.data(), 1, 16000);
        dirty_top = 199, dirty_bottom = 0, dirty_left = 319, dirty_right = 0;
        scene7_shadow_polygon(n, c.xs.data(), c.ys.data(), 0);
        const int box[4] = {dirty_top, dirty_bottom, dirty_left, dirty_right};
        // Overlapping shadows darken a pixel once.
        scene7_shadow_polygon(n, c.xs.data(), c.ys.data(), 0);
        EXPECT_EQ(vga().graphics(8), 0xFF);
        int darkened = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool inside = pixel(16000, x, y) == 1;
                const uint8_t expected = inside ? uint8_t(wall(x, y) & ~0x20) : wall(x, y);
                ASSERT_EQ(pixel(0, x, y), expected) << x << "," << y;
                darkened += inside;
            }
        EXPECT_GT(darkened, 0);
        EXPECT_EQ(box[0], poly_min_y);
        EXPECT_EQ(box[1], poly_max_y);
        EXPECT_EQ(box[2], poly_min_x);
        EXPECT_EQ(box[3], poly_max_x);
    }
}

TEST_F(Scene7Shadow, ShadowsOffScreenDrawNothing) {
    const ShadowCase cases[] = {
        {"above", {10, 60, 30}, {-90, -50, -10}},
        {"below", {10, 60, 30}, {210, 250, 290}},
        {"right of the screen", {330, 400, 350}, {20, 60, 110}},
    };
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(c.what);
        put_wall(0);
        dirty_top = 199, dirty_bottom = 0, dirty_left = 319, dirty_right = 0;
        scene7_shadow_polygon(int16_t(c.xs.size()), c.xs.data(), c.ys.data(), 0);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(0, x, y), wall(x, y)) << x << "," << y;
        // Rows outside the screen are rejected and leave the rectangle empty; a shadow beside
        // the screen is only clamped, and its rectangle stays on the screen.
        EXPECT_LE(dirty_right, 319);
        EXPECT_LE(dirty_bottom, 199);
    }
}

struct MotionCase {
    uint8_t phase;
    uint16_t fc;
    int result;
    uint8_t phase_after;
    int16_t pyramid_x, pyramid_y, pyramid_z;
    int16_t other_x;  // -1000: the swing value of sine_table_127[(fc + offset) mod 360]
    int16_t other_y, other_z;
};

struct Scene7Motion : render_test::RenderMachine {};

TEST_F(Scene7Motion, PhasesChangeAtTheFirstFramePastEachThresholdEvenWhenFramesAreSkipped) {
    constexpr int16_t kSwing = -1000;
    const MotionCase cases[] = {
        {0, 0, 0, 0, 0, 0, 25, kSwing, 0, -431},       // the cube starts 431 units out
        {0, 50, 0, 0, 0, 0, -25, kSwing, 0, -181},     // bobbing and approaching
        {0, 620, 0, 0, 0, 0, 5, kSwing, 0, 64},        // the last swing of phase 0
        {0, 621, 0, 0, 0, 0, 1, 7, 0, 64},             // the rush begins; the swing stops
        {0, 720, 0, 0, 0, 0, -395, 7, 0, 64},          // the nearest point
        {0, 721, 1, 1, 0, 0, -399, 7, 0, 64},          // switch to the prism
        {0, 760, 1, 1, 0, 0, -555, 7, 0, 64},          // switch after skipped frames
        {1, 800, 0, 1, 0, 0, -75, 7, 0, 64},           // on the way back
        {1, 821, 0, 2, 0, 0, 4, 7, 0, 64},             // phase 2 at once
        {1, 900, 0, 2, 0, 0, -75, 7, 0, 64},           // phase 2 after skipped frames
        {2, 1000, 0, 2, 0, 0, 25, kSwing, 0, 64},      // the prism swings with offset 260
        {2, 1441, 0, 2, -2, -5, 5, 10, 5, 64},         // the fly-off from the last swing x
        {2, 1550, 0, 2, -220, -550, 5, 337, 550, 64},  // still on
        {2, 1551, 2, 2, -222, -555, 5, 340, 555, 64},  // the end
    };
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.fc);
        scene7_phase = c.phase;
        scene7_swing_offset = c.phase == 2 ? 260 : 100;
        scene7_last_swing_x = 7;
        Scene7Object& pyramid = scene7_objects[0];
        Scene7Object& other = scene7_objects[1];
        pyramid.x = 0, pyramid.y = 0, pyramid.z = 5;
        other.x = 7, other.y = 0, other.z = 64;
        EXPECT_EQ(scene7_motion(c.fc), c.result);
        EXPECT_EQ(scene7_phase, c.phase_after);
        EXPECT_EQ(pyramid.x, c.pyramid_x);
        EXPECT_EQ(pyramid.y, c.pyramid_y);
        EXPECT_EQ(pyramid.z, c.pyramid_z);
        const uint16_t offset = c.phase_after == 2 ? 260 : 100;
        const int16_t swing = sine_table_127[(c.fc + offset) % 360];
        EXPECT_EQ(other.x, c.other_x == kSwing ? swing : c.other_x);
        if (c.other_x == kSwing) {
            EXPECT_EQ(scene7_last_swing_x, swing);
        }
        EXPECT_EQ(other.y, c.other_y);
        EXPECT_EQ(other.z, c.other_z);
    }
}

}  // namespace
