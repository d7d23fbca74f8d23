#include <cmath>
#include <string>

#include "render/interpenetration.h"
#include "render/row_spans.h"
#include "render/textured_columns.h"
#include "tests/render/render_machine.h"

namespace {

using render_test::RenderMachine;

constexpr uint8_t kColourA = 11, kColourB = 22, kBackground = 0;

// One quadrilateral object: four corners in camera space, clockwise on the screen from the front.
struct Quad {
    Vec16 c[4];
};

struct Form {
    int16_t eye, scale_x, scale_y;
    int shift;
    bool rows;
};
constexpr Form kColumns = {1200, 480, 400, 7, false};
constexpr Form kRows = {600, 288, 240, 5, true};

RepairFace make_face(const Quad& q, const Form& form) {
    RepairFace f;
    f.count = 4;
    for (int i = 0; i < 4; ++i) {
        f.x[i] = q.c[i].x, f.y[i] = q.c[i].y, f.z[i] = q.c[i].z;
        const int32_t d = q.c[i].z + form.eye;
        f.sx[i] = int16_t(form.scale_x * q.c[i].x / d + 160);
        f.sy[i] = int16_t(100 - form.scale_y * q.c[i].y / d);
    }
    f.u[0] = 0, f.v[0] = 0, f.u[1] = 50, f.v[1] = 0, f.u[2] = 50, f.v[2] = 50, f.u[3] = 0,
    f.v[3] = 50;
    f.normal = face_normal_32(q.c[0], q.c[1], q.c[2], form.shift);
    f.visible = face_test(q.c[0], f.normal, form.eye) > 0;
    return f;
}

// Depth along the ray through screen point (px, py) of the plane through a quad's corners.
double depth_at(const Quad& q, const Form& form, int px, int py) {
    const double ax = q.c[1].x - q.c[0].x, ay = q.c[1].y - q.c[0].y, az = q.c[1].z - q.c[0].z;
    const double bx = q.c[2].x - q.c[0].x, by = q.c[2].y - q.c[0].y, bz = q.c[2].z - q.c[0].z;
    const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const double k = nx * q.c[0].x + ny * q.c[0].y + nz * q.c[0].z;
    const double rx = (px - 160.0) / form.scale_x, ry = (100.0 - py) / form.scale_y;
    const double d = (k + nz * form.eye) / (nx * rx + ny * ry + nz);
    return d - form.eye;
}

struct Repair : RenderMachine {
    std::vector<uint8_t> single = routine(ColumnTemplate::TextureSpan);
    std::vector<uint8_t> dual = routine(ColumnTemplate::DoubledTextureSpan);
    std::vector<uint8_t> texture_a = std::vector<uint8_t>(65536, kColourA);
    std::vector<uint8_t> texture_b = std::vector<uint8_t>(65536, kColourB);
    std::vector<std::vector<uint8_t>> column_storage =
        std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(322));
    std::vector<std::vector<int16_t>> row_storage =
        std::vector<std::vector<int16_t>>(4, std::vector<int16_t>(200));
    uint8_t* tops[1] = {};
    uint8_t* bottoms[1] = {};
    int16_t* lefts[1] = {};
    int16_t* rights[1] = {};
    ColumnRepairTables column_tables;
    RowRepairTables row_tables;

    void SetUp() override {
        RenderMachine::SetUp();
        texture_column_routine = single.data();
        texture_column_routine_dual = dual.data();
        tops[0] = column_storage[0].data() + 1, bottoms[0] = column_storage[1].data() + 1;
        column_tables = {tops, bottoms, column_storage[2].data() + 1, column_storage[3].data() + 1};
        lefts[0] = row_storage[0].data(), rights[0] = row_storage[1].data();
        row_tables = {lefts, rights, row_storage[2].data(), row_storage[3].data()};
        for (uint16_t page : {uint16_t(0), uint16_t(16000), uint16_t(32000), uint16_t(48000)})
            fill_page(page, kBackground);
    }

    // Draws a face of A (per-face tables) or of B (the scratch tables) as the scenes do and
    // keeps the box it was drawn with.
    void draw(RepairFace& f, bool first_object, const Form& form, uint16_t page) {
        if (!f.visible) return;
        if (form.rows) {
            active_row_left = first_object ? lefts[0] : row_tables.scratch_left;
            active_row_right = first_object ? rights[0] : row_tables.scratch_right;
            f.colour = first_object ? kColourA : kColourB;
            fill_flat_polygon(f.count, f.sx, f.sy, f.colour, page);
        } else {
            active_column_top = first_object ? tops[0] : column_tables.scratch_top;
            active_column_bottom = first_object ? bottoms[0] : column_tables.scratch_bottom;
            active_texture = first_object ? texture_a.data() : texture_b.data();
            column_store_mode = first_object ? 0 : 1;
            textured_column_polygon(f.count, f.sx, f.sy, f.u, f.v, page);
        }
        f.min_x = poly_min_x, f.max_x = poly_max_x, f.min_y = poly_min_y, f.max_y = poly_max_y;
    }

    void fixup(const RepairFace& a, const RepairFace& b, const Form& form, uint16_t page) {
        if (form.rows) interpenetration_fixup_rows(&a, 1, &b, 1, row_tables, page);
        else interpenetration_fixup_columns(&a, 1, &b, 1, column_tables, page);
    }

    std::vector<uint8_t> snapshot(uint16_t page) {
        std::vector<uint8_t> s;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) s.push_back(pixel(page, x, y));
        return s;
    }

    // Draws A then B, repairs, and checks every pixel of A against the nearer of the two
    // planes, away from the line where they cut each other.
    void check_depth_order(const Quad& qa, const Quad& qb, const Form& form, bool expect_behind) {
        RepairFace a = make_face(qa, form), b = make_face(qb, form);
        ASSERT_TRUE(a.visible && b.visible);
        draw(a, true, form, 16000);  // A alone: where A covers the screen
        const std::vector<uint8_t> coverage = snapshot(16000);
        draw(a, true, form, 0);
        draw(b, false, form, 0);
        fixup(a, b, form, 0);
        int in_front = 0, behind = 0;
        for (int y = 0; y < 199; ++y)
            for (int x = 0; x < 320; ++x) {
                if (coverage[size_t(y * 320 + x)] != kColourA) continue;
                // The column repair copies every column but its bottom row back.
                if (!form.rows && coverage[size_t((y + 1) * 320 + x)] != kColourA) continue;
                const double dz = depth_at(qa, form, x, y) - depth_at(qb, form, x, y);
                if (std::fabs(dz) < 8) continue;
                ASSERT_EQ(pixel(0, x, y), dz < 0 ? kColourA : kColourB)
                    << (form.rows ? "rows " : "columns ") << x << "," << y << " dz " << dz;
                (dz < 0 ? in_front : behind)++;
            }
        EXPECT_GT(in_front, 100);
        if (expect_behind) {
            EXPECT_GT(behind, 100);
        } else {
            EXPECT_EQ(behind, 0);
        }
    }
};

// A leans back (top farther), B turns to the right (right side farther); they cut along a
// slanted line that crosses A's top and left edges.
constexpr Quad kLeaningA = {{{-80, 80, 40}, {80, 80, 40}, {80, -80, -40}, {-80, -80, -40}}};
constexpr Quad kTurnedB = {{{-100, 100, -40}, {100, 100, 60}, {100, -100, 60}, {-100, -100, -40}}};
constexpr Quad kNearSmall = {{{-60, 60, -100}, {60, 60, -100}, {60, -60, -100}, {-60, -60, -100}}};
constexpr Quad kFarLarge = {
    {{-150, 150, 100}, {150, 150, 100}, {150, -150, 100}, {-150, -150, 100}}};

// The repair in both forms: columns (scene 6) and rows (scene 7).
struct RepairForm : Repair, ::testing::WithParamInterface<Form> {};

INSTANTIATE_TEST_SUITE_P(Forms, RepairForm, ::testing::Values(kColumns, kRows),
                         [](const auto& info) {
                             return std::string(info.param.rows ? "rows" : "columns");
                         });

TEST_P(RepairForm, CuttingFacesShowTheNearerOneOnEachSideOfTheCut) {
    const Form& form = GetParam();
    check_depth_order(kLeaningA, kTurnedB, form, true);
}

TEST_P(RepairForm, AInFrontOfBIsRedrawnWhole) {
    const Form& form = GetParam();
    RepairFace a = make_face(kNearSmall, form), b = make_face(kFarLarge, form);
    CutPoint cut[2];
    EXPECT_EQ(interpenetration_cut_points(a, b, form.eye, form.scale_x, form.scale_y, cut), 0);
    check_depth_order(kNearSmall, kFarLarge, form, false);
}

TEST_P(RepairForm, BInFrontOfALeavesBUntouched) {
    const Form& form = GetParam();
    RepairFace a = make_face(kFarLarge, form), b = make_face(kNearSmall, form);
    draw(a, true, form, 0);
    draw(b, false, form, 0);
    const std::vector<uint8_t> before = snapshot(0);
    fixup(a, b, form, 0);
    EXPECT_EQ(snapshot(0), before) << (form.rows ? "rows" : "columns");
}

// A above B on the screen, A nearer; after drawing, the page is wiped so that only a repair
// can bring A back. A gap of 0 rows still counts as overlapping.
struct TouchCase {
    Form form;
    int16_t b_min_y;
    bool repaired;
};

struct RepairTouch : Repair, ::testing::WithParamInterface<TouchCase> {};

TEST_P(RepairTouch, BoxesThatOnlyTouchStillOverlap) {
    const TouchCase& c = GetParam();
    RepairFace a = make_face(kNearSmall, c.form), b = make_face(kFarLarge, c.form);
    draw(a, true, c.form, 0);
    draw(b, false, c.form, 16000);
    b.min_y = int16_t(a.max_y + c.b_min_y);
    b.max_y = int16_t(b.min_y + 40);
    fill_page(0, kBackground);
    fixup(a, b, c.form, 0);
    EXPECT_EQ(pixel(0, 160, 100), c.repaired ? kColourA : kBackground);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepairTouch,
                         ::testing::Values(TouchCase{kColumns, 0, true},
                                           TouchCase{kColumns, 1, false}, TouchCase{kRows, 0, true},
                                           TouchCase{kRows, 1, false}),
                         [](const auto& info) {
                             return std::string(info.param.form.rows ? "rows" : "columns") +
                                    "_gap_" + std::to_string(info.param.b_min_y);
                         });

TEST_P(RepairForm, FaceTouchingThePlaneAtOneCornerTakesTheWholeFaceTest) {
    // B is the plane z = 0; A lies in front of it except for corner 2, which touches it.
    const Quad b_quad = {{{-150, 150, 0}, {150, 150, 0}, {150, -150, 0}, {-150, -150, 0}}};
    const Quad a_quad = {{{-60, 60, -80}, {60, 60, -80}, {60, -60, 0}, {-60, -60, -80}}};
    const Form& form = GetParam();
    RepairFace a = make_face(a_quad, form), b = make_face(b_quad, form);
    CutPoint cut[2];
    EXPECT_EQ(interpenetration_cut_points(a, b, form.eye, form.scale_x, form.scale_y, cut), 1);
    EXPECT_EQ(cut[0].edge, 1) << "the edge that ends on the plane";
    draw(a, true, form, 0);
    draw(b, false, form, 0);
    fixup(a, b, form, 0);
    EXPECT_EQ(pixel(0, 160, 100), kColourA) << (form.rows ? "rows" : "columns");
}

// Both objects off the same side of the screen: their faces pass the face test, but
// polygon_bounds rejects them and their unclipped boxes overlap each other.
struct OffScreenCase {
    Form form;
    int16_t dx, dy;
};

struct RepairOffScreen : Repair, ::testing::WithParamInterface<OffScreenCase> {};

TEST_P(RepairOffScreen, FacesRejectedOffScreenAreNotRepaired) {
    const OffScreenCase& c = GetParam();
    Quad near = kNearSmall, far = kFarLarge;
    for (Vec16& p : near.c) p.x = int16_t(p.x + c.dx), p.y = int16_t(p.y + c.dy);
    // The far object moves further, in proportion to its depth, to stay behind the near one.
    const int32_t ratio_num = 100 + c.form.eye, ratio_den = -100 + c.form.eye;
    for (Vec16& p : far.c)
        p.x = int16_t(p.x + c.dx * ratio_num / ratio_den),
        p.y = int16_t(p.y + c.dy * ratio_num / ratio_den);
    RepairFace a = make_face(near, c.form), b = make_face(far, c.form);
    ASSERT_TRUE(a.visible && b.visible);
    draw(a, true, c.form, 0);
    draw(b, false, c.form, 0);
    ASSERT_TRUE(b.max_x >= a.min_x && b.min_x <= a.max_x && b.max_y >= a.min_y &&
                b.min_y <= a.max_y);
    const std::vector<uint8_t> before = snapshot(0);
    fixup(a, b, c.form, 0);
    EXPECT_EQ(snapshot(0), before) << c.dx << "," << c.dy;
}

INSTANTIATE_TEST_SUITE_P(Cases, RepairOffScreen,
                         ::testing::Values(OffScreenCase{kColumns, -2000, 0},
                                           OffScreenCase{kRows, -1500, 0},
                                           OffScreenCase{kRows, 0, 1500},
                                           OffScreenCase{kColumns, 0, -1800}));

TEST_F(Repair, CutPointsLieOnTheCrossedEdges) {
    RepairFace a = make_face(kLeaningA, kColumns), b = make_face(kTurnedB, kColumns);
    CutPoint cut[2];
    ASSERT_EQ(interpenetration_cut_points(a, b, 1200, 480, 400, cut), 2);
    // The cut runs from (60, 80, 40) on the top edge to (-80, -60, -30) on the left edge.
    EXPECT_EQ(cut[0].edge, 0);
    EXPECT_EQ(cut[1].edge, 3);
    EXPECT_NEAR(cut[0].px, 160 + 480 * 60 / 1240, 1);
    EXPECT_NEAR(cut[0].py, 100 - 400 * 80 / 1240, 1);
    EXPECT_NEAR(cut[1].px, 160 - 480 * 80 / 1170, 1);
    EXPECT_NEAR(cut[1].py, 100 + 400 * 60 / 1170, 1);
}

}  // namespace
