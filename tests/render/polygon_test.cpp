/*
 * Checks how a polygon's box is clipped to the 320 by 200 screen, how the boxes of a frame join
 * into the dirty rectangle and later become the area to erase, and how an edge turns into one row
 * per column. Results come back through globals such as poly_min_x, dirty_top and erase_top, not
 * return values, so the fixture resets the dirty rectangle before each test. The erase test also
 * depends on the order of its calls, as each bookkeeping call starts a new frame.
 */
#include <string>

#include "render/polygon.h"
#include "tests/render/render_machine.h"

namespace {

struct Bounds : ::testing::Test {
    // Empty is written as minimum above maximum, so the first box accepted replaces all four sides
    // and later ones can only widen them.
    void SetUp() override { dirty_top = 199, dirty_bottom = 0, dirty_left = 319, dirty_right = 0; }
};

struct Box {
    int16_t min_x, max_x, min_y, max_y;
};

struct BoundsCase {
    const char* name;
    int16_t sx[4], sy[4];
    int16_t result;
    Box box;  // when visible
};

const BoundsCase kBoundsCases[] = {
    {"inside", {10, 20, 20, 10}, {30, 30, 40, 40}, 0, {10, 20, 30, 40}},
    {"whole_screen_and_more", {-500, 900, 900, -500}, {-300, -300, 700, 700}, 0, {0, 319, 0, 199}},
    {"all_columns_negative", {-40, -1, -1, -40}, {30, 30, 40, 40}, -1, {}},
    {"all_columns_beyond_319", {320, 400, 400, 320}, {30, 30, 40, 40}, -1, {}},
    {"all_rows_above", {10, 20, 20, 10}, {-9, -9, -1, -1}, -1, {}},
    {"all_rows_below", {10, 20, 20, 10}, {200, 200, 250, 250}, -1, {}},
    {"touching_column_0", {-40, 0, 0, -40}, {30, 30, 40, 40}, 0, {0, 0, 30, 40}},
    {"touching_row_199", {10, 20, 20, 10}, {199, 199, 260, 260}, 0, {10, 20, 199, 199}},
};

struct BoundsClip : Bounds, ::testing::WithParamInterface<BoundsCase> {};

TEST_P(BoundsClip, ClipsRejectsAndWidensTheDirtyRectangle) {
    const BoundsCase& c = GetParam();
    EXPECT_EQ(polygon_bounds(4, c.sx, c.sy), c.result);
    if (c.result == -1) {
        // A rejected polygon leaves the dirty rectangle empty.
        EXPECT_EQ(dirty_left, 319);
        EXPECT_EQ(dirty_right, 0);
        EXPECT_EQ(dirty_top, 199);
        EXPECT_EQ(dirty_bottom, 0);
        return;
    }
    EXPECT_EQ(poly_min_x, c.box.min_x);
    EXPECT_EQ(poly_max_x, c.box.max_x);
    EXPECT_EQ(poly_min_y, c.box.min_y);
    EXPECT_EQ(poly_max_y, c.box.max_y);
    EXPECT_EQ(dirty_left, c.box.min_x);
    EXPECT_EQ(dirty_right, c.box.max_x);
    EXPECT_EQ(dirty_top, c.box.min_y);
    EXPECT_EQ(dirty_bottom, c.box.max_y);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoundsClip, ::testing::ValuesIn(kBoundsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The third triangle has only negative columns but spans rows 0 to 199. If it were merged before
// being rejected, the rows would grow from 5..30 to 0..199.
TEST_F(Bounds, DirtyRectangleIsTheUnionOfTheFramesBoxes) {
    const int16_t ax[] = {50, 60, 55}, ay[] = {20, 25, 30};
    const int16_t bx[] = {100, 120, 110}, by[] = {5, 8, 12};
    const int16_t off_x[] = {-10, -5, -7}, off_y[] = {0, 199, 100};
    polygon_bounds(3, ax, ay);
    polygon_bounds(3, bx, by);
    EXPECT_EQ(polygon_bounds(3, off_x, off_y), -1);
    EXPECT_EQ(dirty_left, 50);
    EXPECT_EQ(dirty_right, 120);
    EXPECT_EQ(dirty_top, 5);
    EXPECT_EQ(dirty_bottom, 30);
}

TEST_F(Bounds, BookkeepingErasesWhatWasDrawnTwoFramesEarlier) {
    prev_dirty_top = 199, prev_dirty_bottom = 0, prev_dirty_left = 319, prev_dirty_right = 0;
    const int16_t sx[] = {17, 250, 250, 17}, sy[] = {40, 40, 90, 90};
    dirty_rectangle_bookkeeping();  // frame 1 draws the polygon
    polygon_bounds(4, sx, sy);
    dirty_rectangle_bookkeeping();  // frame 2 draws nothing
    EXPECT_EQ(erase_top, 199);      // frame 0 drew nothing: no row to erase
    EXPECT_EQ(erase_end, 1);
    // Each call passes the rectangle on by one stage and empties the current one, so the box drawn
    // after call 1 comes out at call 3.
    dirty_rectangle_bookkeeping();  // frame 3: erase what frame 1 drew
    EXPECT_EQ(erase_top, 40);
    // The end row is exclusive, so bottom row 90 gives 91. The columns become byte offsets of four
    // pixels each: 17 gives 4 and 250 gives 62.
    EXPECT_EQ(erase_end, 91);
    EXPECT_EQ(erase_left, 17 / 4);
    EXPECT_EQ(erase_right, 250 / 4);
    dirty_rectangle_bookkeeping();  // frame 4: frame 2 drew nothing
    EXPECT_EQ(erase_top, 199);
    EXPECT_EQ(erase_end, 1);
    EXPECT_EQ(erase_left, 319 / 4);
    EXPECT_EQ(erase_right, 0);
}

// The step is cut to 16 fraction bits, so an edge may stop one row short of its end. From (0, 0)
// to (3, 2) the step is 43690 / 65536, and three steps add up to just under 2, which stores row 1.
TEST(ColumnRows, FractionAccumulatorTruncates) {
    struct Case {
        const char* name;
        int16_t x0, y0, x1, y1;
        std::vector<int> rows;  // columns x0..x1
    } cases[] = {
        {"rising: the end row 2 is never stored", 0, 0, 3, 2, {0, 0, 1, 1}},
        {"falling: step 3, fraction 21845 never carries", 0, 10, 3, 0, {10, 7, 4, 1}},
        {"whole steps", 10, 20, 14, 28, {20, 22, 24, 26, 28}},
        {"from column -1", -1, 50, 2, 53, {50, 51, 52, 53}},
        {"rows above 255 keep their low byte", 0, 254, 2, 258, {254, 0, 2}},
    };
    for (const Case& c : cases) {
        uint8_t table[kColumnTableEntries + 1] = {};
        for (uint8_t& b : table) b = 0xEE;
        uint8_t* column = table + 1;
        walk_column_rows(column, c.x0, c.y0, c.x1, c.y1);
        for (int x = c.x0; x <= c.x1; ++x)
            EXPECT_EQ(column[x], c.rows[size_t(x - c.x0)]) << c.name << " column " << x;
        // Column -1 is the first byte of the table, so an edge that starts there has no earlier
        // byte to check.
        if (c.x0 > -1) {
            EXPECT_EQ(column[c.x0 - 1], 0xEE) << c.name;
        }
        EXPECT_EQ(column[c.x1 + 1], 0xEE) << c.name;
    }
}

}  // namespace
