/*
 * Checks the filling of flat polygons row by row, from single spans up to whole shapes. Edges
 * write their x positions into the tables behind active_row_left and active_row_right, and the
 * filler then paints each row between the two within poly_min_y and poly_max_y. The rule under
 * test is that a span leaves out its right column and a polygon leaves out its top row, which lets
 * neighbours share an edge without painting a pixel twice. The tables and limits are globals, so
 * they must be set before a span or edge routine is called directly.
 */
#include "render/row_spans.h"
#include <string>
#include "tests/render/render_machine.h"

namespace {

using render_test::RenderMachine;

struct RowSpans : RenderMachine {
    int16_t left[200] = {}, right[200] = {};
    void SetUp() override {
        RenderMachine::SetUp();
        // The marker -999 is an x that no edge in these tests produces, so a row that still holds
        // it was not written.
        for (int i = 0; i < 200; ++i) left[i] = right[i] = -999;
        active_row_left = left;
        active_row_right = right;
    }
};

TEST_F(RowSpans, SpanCoversLeftUpToButNotRight) {
    // Left ends are clipped to 0 and right ends to 319, which is itself left out, so column 318 is
    // the last that can be filled. The final mask shows the planes of the last partial byte: for
    // 3..9 the span ends at pixel 8, alone in its byte, which leaves plane 0 and mask 0x01.
    struct Case {
        int16_t l, r;
        int first, last;  // pixels filled, first > last: none
        int last_mask;    // Map Mask after the row, -1: not checked
    } cases[] = {
        {5, 7, 5, 6, 0x16},          // one byte: planes 1 and 2, bit 4 ignored by the card
        {4, 5, 4, 4, 0x11},          //
        {0, 12, 0, 11, 0x0F},        // ends on a byte boundary: no final partial byte
        {3, 9, 3, 8, 0x01},          //
        {1, 45, 1, 44, 0x01},        // whole bytes between the two partial ones
        {0, 319, 0, 318, 0x07},      // a long run; column 319 is never filled
        {-20, 5, 0, 4, 0x01},        //
        {300, 400, 300, 318, 0x07},  //
        {8, 8, 1, 0, -1},            //
        {10, 8, 1, 0, -1},           //
        {-30, -2, 1, 0, -1},         //
        {330, 400, 1, 0, -1},        //
    };
    for (const Case& c : cases) {
        fill_page(16000, 250);
        // Selects the Map Mask register and enables all four planes, so that every case starts
        // from the same mask and none depends on what the previous row left there.
        port_out16(kSequencerIndex, 0x0F02);
        left[10] = c.l, right[10] = c.r;
        // Row 10 is the only one to be filled, because filling begins one row below poly_min_y.
        poly_min_y = 9, poly_max_y = 10;
        fill_row_spans(33, 16000);
        for (int x = 0; x < 320; ++x) {
            const bool filled = x >= c.first && x <= c.last;
            ASSERT_EQ(pixel(16000, x, 10), filled ? 33 : 250)
                << c.l << ".." << c.r << " pixel " << x;
            ASSERT_EQ(pixel(16000, x, 9), 250) << "the box's top row is not filled";
        }
        if (c.last_mask >= 0) {
            EXPECT_EQ(vga().sequencer(kSeqMapMask), c.last_mask) << c.l << ".." << c.r;
        }
    }
}

struct EdgeCase {
    const char* name;
    int16_t x1, y1, x2, y2;
    bool to_left;
    std::vector<int> rows;  // {row, x}
};

// An edge going down the screen belongs to the right side and one going up to the left, which fits
// polygons given clockwise. The first edge moves one pixel a row and has covered 20 by row 0, so
// it enters the screen at x 30. In the last case the step is 2/3, giving 0, 0 and 1, while the
// final row takes the exact end point 2 and not the truncated sum.
const EdgeCase kEdgeCases[] = {
    {"down_the_screen_right_edge_clipped_to_start_at_30_0",
     10,
     -20,
     50,
     20,
     false,
     {0, 30, 10, 40, 20, 50}},
    {"up_the_screen_left_edge", 50, 20, 10, -20, true, {0, 30, 20, 50}},
    {"clipped_at_row_199", 0, 190, 20, 210, false, {190, 0, 199, 9}},
    {"x_falls_and_is_not_clipped", 400, 0, -400, 8, false, {0, 400, 4, 0, 8, -400}},
    {"fraction_carries", 0, 0, 2, 3, false, {0, 0, 1, 0, 2, 1, 3, 2}},
};

struct RowEdges : RowSpans, ::testing::WithParamInterface<EdgeCase> {};

TEST_P(RowEdges, EdgesFillTheSideTheirDirectionImplies) {
    const EdgeCase& c = GetParam();
    row_edge(c.x1, c.y1, c.x2, c.y2);
    const int16_t* table = c.to_left ? left : right;
    const int16_t* other = c.to_left ? right : left;
    // An edge must leave the opposite table alone, or it would destroy what the other side of the
    // polygon has stored there.
    for (int y = 0; y < 200; ++y) ASSERT_EQ(other[y], -999) << "row " << y;
    for (size_t i = 0; i < c.rows.size(); i += 2)
        EXPECT_EQ(table[c.rows[i]], c.rows[i + 1]) << "row " << c.rows[i];
}

INSTANTIATE_TEST_SUITE_P(Cases, RowEdges, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RowSpans, HorizontalAndOffScreenEdges) {
    row_edge(40, 5, 10, 5);  // horizontal: both tables, smaller x on the left
    EXPECT_EQ(left[5], 10);
    EXPECT_EQ(right[5], 40);
    // Edges wholly above row 0 or below row 199 store nothing, not even at the nearest screen row.
    row_edge(10, -30, 60, -1);
    row_edge(10, 200, 60, 250);
    for (int y = 0; y < 200; ++y) {
        if (y != 5) {
            ASSERT_TRUE(left[y] == -999 && right[y] == -999) << "row " << y;
        }
    }
}

TEST_F(RowSpans, NeighboursShareEdgesWithoutGapsOrOverlap) {
    // B is right of A, C below A: column 30 belongs to B, row 30 to A.
    const int16_t a_x[] = {10, 30, 30, 10}, a_y[] = {10, 10, 30, 30};
    const int16_t b_x[] = {30, 50, 50, 30}, b_y[] = {10, 10, 30, 30};
    const int16_t c_x[] = {10, 30, 30, 10}, c_y[] = {30, 30, 50, 50};
    const int16_t t_x[] = {10, 50, 30}, t_y[] = {60, 60, 90};  // horizontal top edge
    fill_page(0, 0);
    // All four are drawn on the same page without clearing it, so a pixel claimed by two
    // neighbours would show the later colour and a gap would show 0.
    fill_flat_polygon(4, a_x, a_y, 1, 0);
    fill_flat_polygon(4, b_x, b_y, 2, 0);
    fill_flat_polygon(4, c_x, c_y, 3, 0);
    fill_flat_polygon(3, t_x, t_y, 4, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 60; ++x) {
            uint8_t expected = 0;
            if (x >= 10 && x < 30 && y > 10 && y <= 30) expected = 1;
            if (x >= 30 && x < 50 && y > 10 && y <= 30) expected = 2;
            if (x >= 10 && x < 30 && y > 30 && y <= 50) expected = 3;
            if (y > 60 && y <= 90) {
                // Edges (50, 60)-(30, 90) and (30, 90)-(10, 60): both step by the truncated
                // fraction 43690 / 65536 of a pixel a row; their last row takes the exact end
                // point, so the apex row is empty.
                const int half = y == 90 ? 20 : ((y - 60) * 43690) >> 16;
                // At row 75 the offset is 15 * 43690 >> 16 = 9, so columns 19 to 40 are filled.
                if (x >= 10 + half && x < 50 - half) expected = 4;
            }
            ASSERT_EQ(pixel(0, x, y), expected) << x << "," << y;
        }
}

TEST_F(RowSpans, PolygonsPartlyOffScreen) {
    // A box clipped at the top starts at row 0, and that row is left out like any other top row,
    // so the first row filled is 1. Where first exceeds last, nothing may be drawn.
    struct Case {
        const char* name;
        int16_t xs[4], ys[4];
        int first, last;
        int top, bottom;  // rows filled
    } cases[] = {
        {"left of the screen", {-50, 100, 100, -50}, {20, 20, 40, 40}, 0, 99, 21, 40},
        {"right of the screen", {250, 400, 400, 250}, {20, 20, 40, 40}, 250, 318, 21, 40},
        {"above and below", {20, 40, 40, 20}, {-100, -100, 300, 300}, 20, 39, 1, 199},
        {"entirely above", {20, 40, 40, 20}, {-100, -100, -1, -1}, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        fill_page(0, 0);
        fill_flat_polygon(4, c.xs, c.ys, 9, 0);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool filled = x >= c.first && x <= c.last && y >= c.top && y <= c.bottom;
                ASSERT_EQ(pixel(0, x, y), filled ? 9 : 0) << c.name << " " << x << "," << y;
            }
    }
    const int16_t ys[] = {40, -9, 300};
    // The extent is stored as it is, unlike the box from polygon_bounds, so rows off the screen
    // must survive here.
    y_extent(3, ys);
    EXPECT_EQ(poly_min_y, -9);
    EXPECT_EQ(poly_max_y, 300);
}

}  // namespace
