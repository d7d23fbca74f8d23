// The rippling house's own tables and its arithmetic at scale 100: sines, waves, angles, the
// hook's steps, the rotation, the projection and the face test over the whole spin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/state.h"
#include "scenes/scene3_rippling_house.h"

namespace {

// The table covers only degrees 0 to 179. Angles from 180 up are checked through
// scene3_sine_10000, which has to supply the sign and the wrap.
TEST(Scene3Tables, HalfSineIsTheTruncatedSineWithItsThreeExactValuesOneBelow) {
    for (int d = 0; d < 180; ++d) {
        // The 1e-9 lifts products that floating point leaves just under a whole number. Sine 30
        // could otherwise give 4999.999... and truncate to 4999, and the subtraction below would
        // then expect 4998 instead of 4999.
        int expected = int(std::sin(d * M_PI / 180.0) * 10000.0 + 1e-9);
        if (d == 30 || d == 150 || d == 90) expected -= 1;
        EXPECT_EQ(scene3_half_sine_10000[d], expected) << "degree " << d;
    }
    struct Case {
        uint16_t angle;
        int16_t value;
    };
    // Angles past a full turn must wrap: 450 reads as 90, and 4133 = 11 * 360 + 173 reads as 173,
    // whose sine is 0.12187, hence 1218.
    for (const Case c :
         {Case{0, 0}, Case{90, 9999}, Case{180, 0}, Case{210, -4999}, Case{270, -9999},
          Case{359, -174}, Case{360, 0}, Case{450, 9999}, Case{4133, 1218}}) {
        EXPECT_EQ(scene3_sine_10000(c.angle), c.value) << "angle " << c.angle;
    }
}

TEST(Scene3Tables, SinesAtScale100TruncateTowardZero) {
    scene3_build_sines();
    struct Case {
        const int8_t* table;
        int index;
        int value;
    };
    // The negative entries tell truncation from flooring: -4999 / 100 must give -49, not -50, and
    // -174 / 100 must give -1, not -2.
    for (const Case c : {Case{scene3_sine_100, 30, 49}, Case{scene3_sine_100, 90, 99},
                         Case{scene3_sine_100, 210, -49}, Case{scene3_sine_100, 270, -99},
                         Case{scene3_sine_100, 1, 1}, Case{scene3_sine_100, 181, -1},
                         Case{scene3_cosine_100, 0, 99}, Case{scene3_cosine_100, 60, 49},
                         Case{scene3_cosine_100, 180, -99}, Case{scene3_cosine_100, 90, 0}}) {
        EXPECT_EQ(c.table[c.index], c.value)
            << (c.table == scene3_sine_100 ? "scene3_sine_100[" : "scene3_cosine_100[") << c.index
            << "]";
    }
}

TEST(Scene3Tables, WavesStartAt22And25AndKeepTheirRangesOverEveryEntryRead) {
    std::vector<int16_t> a(kScene3WaveEntries), b(kScene3WaveEntries);
    scene3_fill_waves(a.data(), b.data());
    EXPECT_EQ(a[0], 22);
    EXPECT_EQ(b[0], 25);
    // Read at phase 0..359 plus row 0..199.
    const auto a_range = std::minmax_element(a.begin(), a.begin() + 559);
    // The highest index read is 359 + 199 = 558, so the end iterator stands at 559. Entries beyond
    // that do not count towards the ranges.
    const auto b_range = std::minmax_element(b.begin(), b.begin() + 559);
    EXPECT_EQ(*a_range.first, -31);
    EXPECT_EQ(*a_range.second, 31);
    EXPECT_EQ(*b_range.first, -23);
    EXPECT_EQ(*b_range.second, 28);
    // scene3_wave_a is a cosine of 2i + 45 degrees: it repeats every 180 entries.
    for (int i = 0; i + 180 < kScene3WaveEntries; ++i) ASSERT_EQ(a[i], a[i + 180]) << "entry " << i;
}

TEST(Scene3Tables, AngleTablesRunThreeAndOneDegreesAheadOfTheIndex) {
    scene3_build_angles();
    struct Case {
        int index;
        uint16_t x, y;
    };
    // The x angle is 3 * (index + 1) modulo 360 and the other two are index + 1 modulo 360. Index
    // 118 gives 357, 119 gives 360 and so 0, and at 359 all three are back at 0, so the spin
    // closes without a jump.
    for (const Case c : {Case{0, 3, 1}, Case{118, 357, 119}, Case{119, 0, 120}, Case{358, 357, 359},
                         Case{359, 0, 0}}) {
        EXPECT_EQ(scene3_spin_angle_x[c.index], c.x) << "index " << c.index;
        EXPECT_EQ(scene3_spin_angle_y[c.index], c.y) << "index " << c.index;
        EXPECT_EQ(scene3_spin_angle_z[c.index], c.y) << "index " << c.index;
    }
}

// The hook as the interrupt runs it: the fader has counted frame_clock first.
TEST(Scene3Hook, RevealStepsUpToFrame80AndDownFromFrame905) {
    // The hook's state is global and carries over between calls, so it is reset here; the end
    // values checked below count from these zeros.
    scene3_spin_index = 0, scene3_wave_phase_a = 0, scene3_wave_phase_b = 0,
    scene3_reveal_level = 0;
    std::vector<int16_t> level(1101, 0);
    for (uint16_t f = 2; f <= 1100; ++f) {
        frame_clock = f;
        scene3_hook();
        level[f] = scene3_reveal_level;
    }
    struct Case {
        uint16_t frame;
        int16_t level;
    };
    // The level gains one at each multiple of 5 up to 80 / 5 = 16, then loses one at each multiple
    // of 5 from 905. The sixteenth step down, at 980, reaches 0; one more at 985 reaches -1, where
    // it stays.
    for (const Case c :
         {Case{2, 0}, Case{4, 0}, Case{5, 1}, Case{9, 1}, Case{10, 2}, Case{75, 15}, Case{79, 15},
          Case{80, 16}, Case{100, 16}, Case{900, 16}, Case{904, 16}, Case{905, 15}, Case{980, 0},
          Case{984, 0}, Case{985, -1}, Case{1000, -1}, Case{1100, -1}}) {
        EXPECT_EQ(level[c.frame], c.level) << "frame " << c.frame;
    }
    // 1,099 calls.
    EXPECT_EQ(scene3_spin_index, 1099 % 360);
    // With 1099 % 360 = 19, the spin index ends at 19, this phase, moving two per call, at 38, and
    // the other, moving backwards, at 341.
    EXPECT_EQ(scene3_wave_phase_a, 2 * 1099 % 360);
    EXPECT_EQ(scene3_wave_phase_b, (360 - 1099 % 360) % 360);
}

// Twice the signed area of the face's screen polygon; positive when it runs clockwise on a
// screen whose y points down.
int32_t screen_area(uint16_t face) {
    // Reads the screen points left by the latest scene3_project, so it must run after the
    // projection for the pose in question.
    int32_t sum = 0;
    for (int i = 0; i < 4; ++i) {
        // The modulo joins the last corner back to the first, closing the polygon.
        const int a = scene3_faces[face][i], b = scene3_faces[face][(i + 1) % 4];
        sum += int32_t(scene3_sx[a]) * scene3_sy[b] - int32_t(scene3_sx[b]) * scene3_sy[a];
    }
    return sum;
}

TEST(Scene3Geometry, AtRestTheRotationIsNearlyTheIdentityAndTheFrontWallFaces) {
    scene3_build_sines();
    int16_t m[9];
    scene3_rotation(m, 0, 0, 0);
    // Cosine 0 is 99 at this scale, not 100, and a product of two such cosines gives 99 * 99 / 100
    // = 98 after truncation. The house therefore shrinks slightly even at rest.
    const int16_t expected[9] = {98, 0, 0, 0, 98, 0, 0, 0, 98};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], expected[i]) << "term " << i;
    scene3_project(m);
    // Vertex 0 (-30, -50, -30): X = -29, Y = -49, Z = -29 + 200.
    EXPECT_EQ(scene3_rotated[0][0], -29);
    EXPECT_EQ(scene3_rotated[0][1], -49);
    EXPECT_EQ(scene3_rotated[0][2], 171);
    // Division truncates toward zero before the centre is added: -7076 / 171 is -41, giving column
    // 119, and -9800 / 171 is -57, giving row 43.
    EXPECT_EQ(scene3_sx[0], -29 * 244 / 171 + 160);
    EXPECT_EQ(scene3_sy[0], -49 * 200 / 171 + 100);
    EXPECT_TRUE(scene3_face_visible(6));    // the wall nearest the viewer
    EXPECT_FALSE(scene3_face_visible(8));   // the wall behind it
    EXPECT_FALSE(scene3_face_visible(10));  // the floor faces down, away from the eye above it
}

TEST(Scene3Geometry, OverTheWholeSpinVisibleFacesHaveWidthAndRunClockwise) {
    scene3_build_sines();
    scene3_build_angles();
    // The extremes start reversed so that the first vertex replaces them. They are int16_t because
    // std::min and std::max need both arguments of one type.
    int16_t sy_min = 32767, sy_max = -32768, sx_min = 32767, sx_max = -32768;
    for (uint16_t spin = 0; spin < 360; ++spin) {
        int16_t m[9];
        scene3_rotation(m, scene3_spin_angle_x[spin], scene3_spin_angle_y[spin],
                        scene3_spin_angle_z[spin]);
        scene3_project(m);
        for (int v = 0; v < kScene3Vertices; ++v) {
            sy_min = std::min(sy_min, scene3_sy[v]), sy_max = std::max(sy_max, scene3_sy[v]);
            sx_min = std::min(sx_min, scene3_sx[v]), sx_max = std::max(sx_max, scene3_sx[v]);
        }
        bool any = false;
        for (uint16_t f = 0; f < kScene3Faces; ++f) {
            const bool visible = scene3_face_visible(f);
            any = any || visible;
            // Faces far from edge-on must agree with their winding on the screen.
            const int32_t area = screen_area(f);
            // The area is doubled, so 400 means 200 square pixels. On smaller, nearly edge-on
            // faces, rounding to whole pixels can flip the sign, so the two tests are not compared
            // there.
            if (std::abs(area) > 400) {
                EXPECT_EQ(visible, area > 0) << "spin " << spin << " face " << f;
            }
            if (!visible) continue;
            int16_t lo = 32767, hi = -32768;
            for (int i = 0; i < 4; ++i) {
                lo = std::min(lo, scene3_sx[scene3_faces[f][i]]);
                hi = std::max(hi, scene3_sx[scene3_faces[f][i]]);
            }
            // A visible face must span at least two different columns.
            EXPECT_GT(hi, lo) << "spin " << spin << " face " << f;
        }
        EXPECT_TRUE(any) << "spin " << spin;
    }
    // Only the top edge is crossed: the bounds below keep rows at 176 or less and columns within
    // 40 to 280, inside the 320 by 200 screen. A change to the projection or the vertices that
    // breaks these bounds would put points past edges that this spin never reaches.
    EXPECT_EQ(sy_min, -14);  // the top clipping is needed
    EXPECT_LE(sy_max, 176);
    EXPECT_GE(sx_min, 40);
    EXPECT_LE(sx_max, 280);
}

}  // namespace
