/*
 * Checks the fixed-point 3D steps in the order a face passes through them: three angles become a
 * matrix, vertices are turned and moved, points are projected to the screen, and a normal with its
 * face test decides whether the face is drawn. Matrices come in two scales, one shifting products
 * right by 15 and one by 7. A floating-point matrix is the reference for the composition, while
 * exact integers pin the rounding, which goes down in the arithmetic shifts and towards zero in
 * the projection.
 */
#include <cmath>

#include "render/transform.h"
#include "tests/render/render_machine.h"

namespace {

using render_test::RenderMachine;
using Transform = RenderMachine;

// Rz(a3) Rx(a2) Ry(a1) in floating point, for checking the composition, not the rounding.
void reference_matrix(double a1, double a2, double a3, double scale, double out[9]) {
    const double r = M_PI / 180;
    const double s1 = std::sin(a1 * r), c1 = std::cos(a1 * r);
    const double s2 = std::sin(a2 * r), c2 = std::cos(a2 * r);
    const double s3 = std::sin(a3 * r), c3 = std::cos(a3 * r);
    const double ry[9] = {c1, 0, -s1, 0, 1, 0, s1, 0, c1};
    const double rx[9] = {1, 0, 0, 0, c2, -s2, 0, s2, c2};
    const double rz[9] = {c3, s3, 0, -s3, c3, 0, 0, 0, 1};
    double t[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // t is rx * ry, and rz is then multiplied in from the left. Vertices are column
            // vectors, so the a1 turn acts first and a3 last; another order would still pass for a
            // single turn but not for mixed angles.
            t[i * 3 + j] = 0;
            for (int k = 0; k < 3; ++k) t[i * 3 + j] += rx[i * 3 + k] * ry[k * 3 + j];
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            out[i * 3 + j] = 0;
            for (int k = 0; k < 3; ++k) out[i * 3 + j] += rz[i * 3 + k] * t[k * 3 + j] * scale;
        }
}

TEST_F(Transform, AllAnglesZeroShrinkTheIdentity) {
    int16_t m[9];
    build_rotation_matrix(m, sine_table, 0, 0, 0);
    // The stored cosine of 0 is 32766: 32766 * 32766 >> 15 = 32764.
    const int16_t expected[9] = {32764, 0, 0, 0, 32764, 0, 0, 0, 32764};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], expected[i]) << "element " << i;
    const Vec16 cases[][2] = {
        {{100, 0, 0}, {99, 0, 0}},     // one unit lost on positive coordinates
        {{-100, 0, 0}, {-100, 0, 0}},  // the arithmetic shift rounds towards minus infinity
        {{0, 1, 0}, {0, 0, 0}},
        {{0, 0, 1000}, {0, 0, 999}},
    };
    for (const auto& c : cases) {
        const Vec16 r = transform_vertex(m, c[0], {0, 0, 0});
        EXPECT_EQ(r.x, c[1].x) << c[0].x << "," << c[0].y << "," << c[0].z;
        EXPECT_EQ(r.y, c[1].y) << c[0].x << "," << c[0].y << "," << c[0].z;
        EXPECT_EQ(r.z, c[1].z) << c[0].x << "," << c[0].y << "," << c[0].z;
    }
    // The translation is added after the shift, so it loses nothing: 100 becomes 99 and then 104,
    // -100 stays -100 and becomes -94.
    const Vec16 moved = transform_vertex(m, {100, -100, 0}, {5, 6, 600});
    EXPECT_EQ(moved.x, 104);
    EXPECT_EQ(moved.y, -94);
    EXPECT_EQ(moved.z, 600);
}

TEST_F(Transform, SecondAngleIsCopiedUnscaledIntoM7) {
    int16_t m[9];
    // Element 7 is the sine of the second angle alone. One more product with the stored cosine of
    // 0 would turn 32766 into 32764.
    build_rotation_matrix(m, sine_table, 0, 90, 0);
    EXPECT_EQ(m[7], 32766);
    // Elements 4 and 8 both have the cosine of the second angle as a factor, which is 0 at 90
    // degrees.
    EXPECT_EQ(m[4], 0);
    EXPECT_EQ(m[8], 0);
    build_rotation_matrix(m, sine_table, 30, 210, 0);
    EXPECT_EQ(m[7], -16382);
}

TEST_F(Transform, MatricesFollowTheCompositionOfTheThreeTurns) {
    // The first three sets turn about one axis each, so a failure there points to a single angle;
    // the others mix all three and reach the quadrants with negative sines and cosines.
    const uint16_t angles[][3] = {{30, 0, 0},     {0, 30, 0},   {0, 0, 30},   {45, 60, 120},
                                  {359, 200, 17}, {90, 90, 90}, {271, 1, 333}};
    for (const auto& a : angles) {
        double q15[9], s127[9];
        reference_matrix(a[0], a[1], a[2], 32767, q15);
        reference_matrix(a[0], a[1], a[2], 127, s127);
        int16_t m[9], n[9];
        build_rotation_matrix(m, sine_table, a[0], a[1], a[2]);
        build_rotation_matrix_127(n, sine_table_127, cosine_table_127, a[0], a[1], a[2]);
        for (int i = 0; i < 9; ++i) {
            // The tolerance covers the table's rounding, such as a peak of 32766 instead of 32767,
            // and the shifts that round down.
            EXPECT_NEAR(m[i], q15[i], 8) << a[0] << " " << a[1] << " " << a[2] << " element " << i;
            // Six units are wide for a scale of 127, but the errors add up: for 45, 60, 120
            // element 5 is 112 where the exact value is 116.7.
            EXPECT_NEAR(n[i], s127[i], 6) << a[0] << " " << a[1] << " " << a[2] << " element " << i;
        }
    }
}

TEST_F(Transform, ScaleOf127MatrixRounding) {
    int16_t m[9];
    build_rotation_matrix_127(m, sine_table_127, cosine_table_127, 0, 0, 0);
    // 127 * 127 = 16129, and 16129 >> 7 = 126, so even the identity loses one unit.
    const int16_t identity[9] = {126, 0, 0, 0, 126, 0, 0, 0, 126};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], identity[i]) << "element " << i;

    build_rotation_matrix_127(m, sine_table_127, cosine_table_127, 0, 90, 0);
    // As in the other matrix, the second sine is copied without a product, so it keeps 127 rather
    // than 126.
    EXPECT_EQ(m[7], 127);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[4], 0);
    EXPECT_EQ(m[6], 0);
    EXPECT_EQ(m[8], 0);

    // 360 is a valid angle; sine_table_127[181] = -2, and (-2 * 127) >> 7 is -2, not -1.
    build_rotation_matrix_127(m, sine_table_127, cosine_table_127, 360, 0, 181);
    EXPECT_EQ(m[1], -2);
    EXPECT_EQ(m[3], 1);  // (2 * 127) >> 7

    // Worked by hand: S = 89, 109, 109 and C = 89, 63, -63; t2 = (-63 * -109) >> 7 = 53;
    // m5 = (109 * 89 + 89 * 53) >> 7 = 112, where the exact value is 116.7.
    build_rotation_matrix_127(m, sine_table_127, cosine_table_127, 45, 60, 120);
    EXPECT_EQ(m[5], 112);
}

TEST_F(Transform, ProjectionTruncatesTowardsZero) {
    // The expected values follow 160 + x * 480 / depth and 100 - y * 400 / depth. For x = -2 at
    // 600, -960 / 600 truncates to -1 and gives 159. Results are not clipped: 640 and -100 lie off
    // the screen.
    struct Case {
        int16_t x, y, depth, sx, sy;
    } cases[] = {
        {0, 0, 600, 160, 100},       //
        {-1, -1, 600, 160, 100},     // -480 / 600 truncates to 0, not -1
        {1, 1, 600, 160, 100},       //
        {-2, -3, 600, 159, 102},     //
        {600, 300, 600, 640, -100},  //
        {560, 0, 1076, 409, 100},    //
        {-592, 0, 1076, -104, 100},  //
    };
    for (const Case& c : cases) {
        EXPECT_EQ(project_sx(c.x, c.depth), c.sx) << c.x << " at " << c.depth;
        EXPECT_EQ(project_sy(c.y, c.depth), c.sy) << c.y << " at " << c.depth;
    }
}

// A square at depth 600 whose corners run clockwise on the screen when seen from the front.
struct Face {
    // Three consecutive corners; the normal comes from the edges p0 to p1 and p0 to p2, so their
    // order decides which side is the front.
    Vec16 p0, p1, p2;
};
// Camera y points up while screen rows count down, so this runs upper left, upper right, lower
// right. Its normal has z = 100 * -100 = -10000, towards the eye.
constexpr Face kFront = {{-50, 50, 600}, {50, 50, 600}, {50, -50, 600}};
constexpr Face kBack = {{50, 50, 600}, {-50, 50, 600}, {-50, -50, 600}};
constexpr Face kEdgeOn = {{0, 50, 550}, {0, 50, 650}, {0, -50, 650}};  // in the plane x = 0
constexpr Face kBig = {{-100, 100, 600}, {100, 100, 600}, {100, -100, 600}};

TEST_F(Transform, FaceTestsDrawOnlyFacesTurnedTowardsTheEye) {
    struct Case {
        const char* name;
        Face face;
        bool halve;
        bool wide;
        int shift;
        int16_t eye;
        bool drawn;
    } cases[] = {
        {"front, 32-bit", kFront, false, true, 0, 0, true},
        {"back, 32-bit", kBack, false, true, 0, 0, false},
        {"edge-on, 32-bit", kEdgeOn, false, true, 0, 0, false},
        {"front, 16-bit low words", kFront, false, false, 0, 0, true},
        {"front, halved, >> 8", kFront, true, false, 8, 0, true},
        {"back, halved, >> 8", kBack, true, false, 8, 0, false},
        {"front, halved, >> 2", kFront, true, false, 2, 0, true},
        {"edge-on, halved, >> 2", kEdgeOn, true, false, 2, 0, false},
        {"front, >> 7, eye 1200", kFront, false, true, 7, 1200, true},
        {"back, >> 5, eye 600", kBack, false, true, 5, 600, false},
        {"big front, 16-bit: the wrapped normal turns it away", kBig, false, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        Face f = c.face;
        // The halved p0 goes into the face test as well, so point and normal stay in the same
        // scale. Halving quarters the normal: -10000 becomes -2500, and >> 8 leaves -10, still
        // with the right sign.
        if (c.halve) f = {halve_point(f.p0), halve_point(f.p1), halve_point(f.p2)};
        const Vec32 n = c.wide ? face_normal_32(f.p0, f.p1, f.p2, c.shift)
                               : face_normal_16(f.p0, f.p1, f.p2, c.shift);
        const int32_t test = face_test(f.p0, n, c.eye);
        // The comparison is strict, so a face seen exactly edge-on, with a result of 0, is not
        // drawn.
        EXPECT_EQ(test > 0, c.drawn) << c.name << ": " << test;
        // Only kEdgeOn has p0.x = 0. Its normal points along x alone, so the product with p0 is
        // exactly 0 whatever the shift.
        if (c.face.p0.x == 0) {
            EXPECT_EQ(test, 0) << c.name;
        }
    }
}

TEST_F(Transform, SixteenBitNormalsKeepTheLowWord) {
    // e1 = (200, 0, 0), e2 = (200, -200, 0): the z component -40,000 wraps to 25,536 in 16
    // bits; the 32-bit form keeps it, shifted as asked.
    const Vec32 narrow = face_normal_16(kBig.p0, kBig.p1, kBig.p2, 0);
    const Vec32 wide = face_normal_32(kBig.p0, kBig.p1, kBig.p2, 7);
    EXPECT_EQ(narrow.z, 25536);
    // The shift rounds down here too: -40000 / 128 = -312.5 becomes -313.
    EXPECT_EQ(wide.z, -40000 >> 7);
    // Halving first makes the edges 100 long, so the product is -10000 and fits in 16 bits without
    // wrapping; >> 2 then gives -2500.
    const Vec32 halved =
        face_normal_16(halve_point(kBig.p0), halve_point(kBig.p1), halve_point(kBig.p2), 2);
    EXPECT_EQ(halved.z, -10000 >> 2);
    // Both edges lie in the plane z = 600, which leaves the normal no x or y part.
    EXPECT_EQ(halved.x, 0);
    EXPECT_EQ(halved.y, 0);
}

}  // namespace
