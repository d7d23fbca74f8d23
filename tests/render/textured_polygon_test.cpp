/*
 * Draws small textured polygons into VGA planes and compares the pixels with values worked out
 * from the texture coordinates. A draw takes its texture, span routines, column tables and store
 * mode from globals that the fixture sets, and leaves its column range in poly_min_x and
 * poly_max_x. restore_columns works from that range and the same tables, so it needs either a
 * preceding draw or tables filled by hand. Tests that repoint a global rely on the next SetUp to
 * set it again.
 */
#include "render/textured_columns.h"
#include "tests/render/render_machine.h"

namespace {

using render_test::RenderMachine;

// A page is 320 * 200 pixels spread over four planes, so pages start 16000 addresses apart.
constexpr uint16_t kPage = 16000;

struct TexturedPolygon : RenderMachine {
    std::vector<uint8_t> texture = std::vector<uint8_t>(65536);
    // Drawing must leave both routine copies as it found them; the tests compare them with a fresh
    // routine() afterwards.
    std::vector<uint8_t> single = routine(ColumnTemplate::TextureSpan);
    std::vector<uint8_t> dual = routine(ColumnTemplate::DoubledTextureSpan);

    void SetUp() override {
        RenderMachine::SetUp();
        // Texel (u, v) = 16 v + u for u, v < 16; elsewhere 255.
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u)
                texture[size_t(v * 256 + u)] = (u < 16 && v < 16) ? uint8_t(16 * v + u) : 255;
        // The globals keep bare pointers into the fixture's vectors, so these must not be resized
        // while a test draws.
        active_texture = texture.data();
        texture_column_routine = single.data();
        texture_column_routine_dual = dual.data();
        active_column_top = column_top_y;
        active_column_bottom = column_bottom_y;
        // Mode 1 writes the target page alone; mode 0 also fills the page 32000 above it.
        column_store_mode = 1;
    }

    // An axis-aligned square, corners clockwise on the screen, u 0..10 left to right and
    // v 0..10 top to bottom.
    void square(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t page) {
        const int16_t xs[] = {left, right, right, left}, ys[] = {top, top, bottom, bottom};
        const int16_t us[] = {0, 10, 10, 0}, vs[] = {0, 0, 10, 10};
        textured_column_polygon(4, xs, ys, us, vs, page);
    }
};

TEST_F(TexturedPolygon, ColumnsAfterTheLeftmostDrawTopToBottomInclusive) {
    fill_page(kPage, 7);
    square(10, 30, 20, 40, kPage);
    for (int y = 28; y <= 42; ++y)
        for (int x = 8; x <= 22; ++x) {
            // Column 10 is the leftmost and stays undrawn, while bottom row 40 is drawn. Pixel
            // (15, 33), for instance, is 16 * 3 + 5 = 53.
            const bool inside = x >= 11 && x <= 20 && y >= 30 && y <= 40;
            // u steps one texel a column from the upper edge, v one texel a row.
            const uint8_t expected = inside ? uint8_t(16 * (y - 30) + (x - 10)) : 7;
            ASSERT_EQ(pixel(kPage, x, y), expected) << x << "," << y;
        }
    // The recorded range still includes the undrawn leftmost column; restore_columns leaves that
    // column out in the same way.
    EXPECT_EQ(poly_min_x, 10);
    EXPECT_EQ(poly_max_x, 20);
    EXPECT_EQ(single, routine(ColumnTemplate::TextureSpan)) << "every copy is whole again";
}

TEST_F(TexturedPolygon, StoreModeChoosesTheSavedLayerCopy) {
    for (uint8_t mode : {uint8_t(0), uint8_t(1), uint8_t(9)}) {
        // The square's texels reach at most 16 * 10 + 10 = 170, so 250 marks a pixel that nothing
        // has written.
        fill_page(0, 250);
        fill_page(32000, 250);
        column_store_mode = mode;
        square(100, 50, 130, 80, 0);
        for (int y = 50; y <= 80; ++y)
            for (int x = 101; x <= 130; ++x) {
                const uint8_t drawn = pixel(0, x, y);
                ASSERT_NE(drawn, 250) << x << "," << y;
                ASSERT_EQ(pixel(32000, x, y), mode == 0 ? drawn : 250)
                    << "mode " << int(mode) << " " << x << "," << y;
            }
        EXPECT_EQ(dual, routine(ColumnTemplate::DoubledTextureSpan));
    }
}

TEST_F(TexturedPolygon, TallestSpanUsesTheLastCopy) {
    fill_page(kPage, 7);
    // Rows 0 to 199 fill the full page height. With v at 0 in all corners, column x holds the
    // single value x - 40 from top to bottom.
    const int16_t xs[] = {40, 44, 44, 40}, ys[] = {0, 0, 199, 199};
    const int16_t us[] = {0, 4, 4, 0}, vs[] = {0, 0, 0, 0};
    textured_column_polygon(4, xs, ys, us, vs, kPage);
    for (int x = 41; x <= 44; ++x) {
        EXPECT_EQ(pixel(kPage, x, 0), x - 40);
        EXPECT_EQ(pixel(kPage, x, 199), x - 40);
    }
    EXPECT_EQ(pixel(kPage, 40, 100), 7);
    // Row 0 of the next page directly follows row 199 of this one, so a span one row too long
    // would leave texel 1 here.
    EXPECT_EQ(pixel(uint16_t(kPage + 16000), 41, 0), 0) << "nothing below the span";
    EXPECT_EQ(single, routine(ColumnTemplate::TextureSpan));
}

TEST_F(TexturedPolygon, NeighboursSharingAVerticalEdgeDrawItOnce) {
    fill_page(kPage, 7);
    square(10, 30, 20, 40, kPage);
    std::vector<uint8_t> plain(65536, 200);
    active_texture = plain.data();
    // Column 20 is leftmost here and therefore skipped; if it were drawn, 200 would replace the
    // first square's texels.
    square(20, 30, 30, 40, kPage);
    for (int y = 30; y <= 40; ++y) {
        EXPECT_EQ(pixel(kPage, 20, y), 16 * (y - 30) + 10) << "the left square keeps column 20";
        EXPECT_EQ(pixel(kPage, 21, y), 200);
    }
}

TEST_F(TexturedPolygon, ClippedPolygonsAndDegenerateColumns) {
    // The leftmost column is left out after clipping too: the first polygon begins at column 1,
    // not 0, and a polygon one column wide has nothing left to draw.
    struct Case {
        const char* name;
        int16_t xs[4], ys[4];
        int drawn_from, drawn_to;  // columns with pixels, -1: none
    } cases[] = {
        {"left part off screen", {-50, 30, 30, -50}, {60, 60, 70, 70}, 1, 30},
        {"right part off screen", {300, 400, 400, 300}, {60, 60, 70, 70}, 301, 319},
        {"one column wide", {50, 50, 50, 50}, {60, 60, 70, 70}, -1, -1},
        {"flat: top row equals bottom row", {50, 60, 60, 50}, {65, 65, 65, 65}, -1, -1},
        // Column 60 has its top and bottom at row 70: nothing to draw there.
        {"triangle with a repeated corner", {50, 60, 50, 50}, {60, 70, 70, 70}, 51, 59},
    };
    for (const Case& c : cases) {
        fill_page(kPage, 7);
        const int16_t us[] = {0, 10, 10, 0}, vs[] = {0, 0, 10, 10};
        textured_column_polygon(4, c.xs, c.ys, us, vs, kPage);
        for (int x = 0; x < 320; ++x) {
            bool any = false;
            // Texel (7, 0) is itself 7, the background value, so one differing row is enough to
            // count a column as drawn.
            for (int y = 55; y <= 75; ++y) any = any || pixel(kPage, x, y) != 7;
            const bool expected = c.drawn_from >= 0 && x >= c.drawn_from && x <= c.drawn_to;
            ASSERT_EQ(any, expected) << c.name << " column " << x;
        }
    }
}

TEST_F(TexturedPolygon, RestoreCopiesOneRowFewerThanDrawing) {
    fill_page(0, 7);
    fill_page(32000, 7);
    // Mode 0 puts a second copy at 32000, which is where the restore of page 0 reads from.
    column_store_mode = 0;
    square(10, 30, 20, 40, 0);
    // Something covers the page; the restore brings the polygon back from the saved layer.
    fill_page(0, 99);
    restore_columns(0);
    for (int y = 29; y <= 41; ++y)
        for (int x = 9; x <= 21; ++x) {
            // The restore stops before the bottom row, so row 40 was drawn but keeps 99.
            const bool restored = x >= 11 && x <= 20 && y >= 30 && y <= 39;
            const uint8_t expected = restored ? uint8_t(16 * (y - 30) + (x - 10)) : 99;
            ASSERT_EQ(pixel(0, x, y), expected) << x << "," << y;
        }
    // The low two bits select the VGA write mode; outside mode 0, later plain byte writes would
    // not store their data unchanged.
    EXPECT_EQ(vga().graphics(kGcMode) & 3, 0) << "back in write mode 0";
}

TEST_F(TexturedPolygon, RestoreSkipsEmptyColumnsAndReachesOnlyItsPlane) {
    fill_page(16000, 1);
    fill_page(48000, 2);
    uint8_t top[322], bottom[322];
    // The offset lets index x mean column x, with a spare entry at -1 and at 320.
    active_column_top = top + 1;
    active_column_bottom = bottom + 1;
    for (int x = 4; x <= 8; ++x) top[x + 1] = 10, bottom[x + 1] = 15;
    bottom[6 + 1] = 10;  // column 6: bottom = top
    bottom[7 + 1] = 11;  // column 7: one row
    poly_min_x = 4, poly_max_x = 8;
    restore_columns(16000);
    for (int x = 0; x <= 12; ++x)
        for (int y = 8; y <= 17; ++y) {
            int rows = 0;
            // Rows are bottom - top, here 15 - 10 = 5; column 4 gets none as the leftmost. Columns
            // 4 to 7 share byte addresses and differ only in plane, so a write that reached a
            // second plane would show in column 4 or 6.
            if (x == 5 || x == 8) rows = 5;
            if (x == 7) rows = 1;
            const bool restored = y >= 10 && y < 10 + rows;
            ASSERT_EQ(pixel(16000, x, y), restored ? 2 : 1) << x << "," << y;
        }
}

}  // namespace
