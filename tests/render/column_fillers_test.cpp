/*
 * Checks the shade, shaded-texture and squared-distance polygon fillers pixel by pixel against
 * plain formulas. The fixture holds copies of the column routines, the squares table and the
 * texture in its own vectors and points the renderer's globals at them before a test fills
 * anything. Two tests call the edge walkers directly and read the per-column tables they leave.
 * Expected areas leave out the leftmost column but include the bottom row.
 */
#include "render/column_fillers.h"
#include "render/textured_columns.h"
#include "tests/render/render_machine.h"

namespace {

using render_test::RenderMachine;

// Two pages of 80 * 200 = 16000 bytes into each plane.
constexpr uint16_t kPage = 32000;

struct ColumnFillers : RenderMachine {
    std::vector<uint8_t> shaded = routine(ColumnTemplate::ShadedTextureSpan);
    std::vector<uint8_t> shade = routine(ColumnTemplate::ShadeSpan);
    std::vector<uint8_t> squares = routine(ColumnTemplate::SquaresSpan);
    std::vector<uint16_t> table = std::vector<uint16_t>(512);
    std::vector<uint8_t> texture = std::vector<uint8_t>(65536);

    void SetUp() override {
        RenderMachine::SetUp();
        shaded_texture_column_routine = shaded.data();
        shade_column_routine = shade.data();
        squares_column_routine = squares.data();
        build_squares_table(table.data());
        squares_table = table.data();
        // Only the 16 by 16 corner holds distinct texels; the 255 elsewhere shows up a coordinate
        // that strays outside it.
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u)
                texture[size_t(v * 256 + u)] = (u < 16 && v < 16) ? uint8_t(16 * v + u) : 255;
        active_texture = texture.data();
        fill_page(kPage, 250);
    }

    // The fillers run the fixture's copies, so comparing these with fresh ones shows whether a
    // fill left the code bytes as it found them.
    bool routines_whole() {
        return shaded == routine(ColumnTemplate::ShadedTextureSpan) &&
               shade == routine(ColumnTemplate::ShadeSpan) &&
               squares == routine(ColumnTemplate::SquaresSpan);
    }
};

TEST_F(ColumnFillers, SquaresTable) {
    // Entry 256 + d holds 10 * d * d / 15: d = 150 gives 15000, and d = -256 gives 43690, which
    // needs an unsigned 16-bit entry.
    EXPECT_EQ(table[256], 0);
    EXPECT_EQ(table[0], 43690);
    EXPECT_EQ(table[406], 15000);
    EXPECT_EQ(table[511], 43350);
}

TEST_F(ColumnFillers, ShadeRampOverOneHundredTwentySevenRows) {
    const int16_t sx[] = {100, 104, 104, 100}, sy[] = {10, 10, 137, 137};
    const int16_t s[] = {0, 0, 127, 127};
    fill_shade_polygon(4, sx, sy, s, kPage);
    for (int x = 99; x <= 105; ++x)
        for (int y = 9; y <= 138; ++y) {
            const bool inside = x >= 101 && x <= 104 && y >= 10 && y <= 137;
            // S steps by (127 << 7) / 127 = 128 a row; the colour is its high byte.
            ASSERT_EQ(pixel(kPage, x, y), inside ? (y - 10) / 2 : 250) << x << "," << y;
        }
    // Column 101 is the leftmost one drawn, so finding its plane in the map mask shows that the
    // columns are filled from right to left.
    EXPECT_EQ(vga().sequencer(kSeqMapMask) & 0x0F, 1 << (101 & 3)) << "last column's plane";
    EXPECT_TRUE(routines_whole());
}

TEST_F(ColumnFillers, ShadedTextureAddsAQuarterOfTheShade) {
    struct Case {
        int16_t shade;
        int add;
        uint8_t texel_override;  // 0: the 16 v + u texture
    } cases[] = {{0, 0, 0}, {40, 10, 0}, {127, 31, 0}, {127, 31, 250}};
    for (const Case& c : cases) {
        fill_page(kPage, 7);
        std::vector<uint8_t> plain(65536, c.texel_override);
        active_texture = c.texel_override ? plain.data() : texture.data();
        const int16_t sx[] = {10, 20, 20, 10}, sy[] = {30, 30, 40, 40};
        const int16_t u[] = {0, 10, 10, 0}, v[] = {0, 0, 10, 10};
        const int16_t s[] = {c.shade, c.shade, c.shade, c.shade};
        fill_shaded_texture_polygon(4, sx, sy, s, u, v, kPage);
        for (int x = 9; x <= 21; ++x)
            for (int y = 29; y <= 41; ++y) {
                const bool inside = x >= 11 && x <= 20 && y >= 30 && y <= 40;
                // One texel per pixel, so u = x - 10 and v = y - 30. A shade of 127 adds 127 / 4 =
                // 31.
                const int texel = c.texel_override ? c.texel_override : 16 * (y - 30) + (x - 10);
                // The colour is an 8-bit sum: 250 + 31 wraps to 25.
                ASSERT_EQ(pixel(kPage, x, y), inside ? uint8_t(texel + c.add) : 7)
                    << "shade " << c.shade << " at " << x << "," << y;
            }
    }
    EXPECT_TRUE(routines_whole());
}

TEST_F(ColumnFillers, ShadedTextureWalkerLeavesColumnX0Alone) {
    // The per-column tables have an entry at index -1. The value 0xAB marks entries that the walk
    // did not write.
    for (int x = -1; x < 320; ++x) column_top_u[x] = 0xAB;
    shaded_texture_walk_edge(0, 10, 50, 10, 0, 0, 0, 100, 0, 0);
    // du = (100 << 8) / 50 = 512: two texels a column, from the right end.
    EXPECT_EQ(column_top_u[50], 100);
    EXPECT_EQ(column_top_u[49], 98);
    EXPECT_EQ(column_top_u[1], 2);
    EXPECT_EQ(column_top_u[0], 0xAB);
    EXPECT_EQ(column_top_y[0], 10);
}

TEST_F(ColumnFillers, ShadeWalkerClipsAtColumnMinusOne) {
    for (int x = -1; x < 320; ++x) column_top_shade[x] = 0xAB;
    // The edge starts 50 columns left of the screen and moves one row and one shade a column, so
    // it reaches column 0 at row 50 with shade 50.
    shade_walk_edge(-50, 0, 0, 30, 80, 80);
    EXPECT_EQ(column_top_y[-1], 50) << "the row at column 0, stored for column -1";
    EXPECT_EQ(column_top_shade[-1], 0xAB);
    EXPECT_EQ(column_top_shade[0], 50);
    EXPECT_EQ(column_top_shade[30], 80);
    // Clipped on the right: column 319 is 19 steps along, so the row is 10 + 19 = 29 and the shade
    // 19.
    shade_walk_edge(300, 10, 0, 400, 110, 100);
    EXPECT_EQ(column_top_y[319], 29);
    EXPECT_EQ(column_top_shade[319], 19);
}

TEST_F(ColumnFillers, TriangleGivenAsQuadrilateralFillsAsTheTriangle) {
    const int16_t sx[] = {60, 90, 40, 40}, sy[] = {20, 70, 60, 60};
    const int16_t s[] = {0, 60, 120, 120};
    fill_shade_polygon(3, sx, sy, s, kPage);
    std::vector<uint8_t> triangle;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) triangle.push_back(pixel(kPage, x, y));
    fill_page(kPage, 250);
    fill_shade_polygon(4, sx, sy, s, kPage);
    int drawn = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(pixel(kPage, x, y), triangle[size_t(y * 320 + x)]) << x << "," << y;
            drawn += pixel(kPage, x, y) != 250;
        }
    // Two blank pages would also compare equal, so some drawing is required; the triangle's area
    // is 1100 pixels.
    EXPECT_GT(drawn, 500);
}

TEST_F(ColumnFillers, SquaresColourBySquaredDistance) {
    struct Case {
        const char* name;
        int16_t x, y, z;
        uint8_t colour;
    } cases[] = {
        {"at the glowing point", 0, 0, 0, 0},
        {"Z' = 300: index 406, (10 * 150^2 / 15) >> 8", 0, 0, 300, 58},
        {"X = 300", 300, 0, 0, 58},
        {"X = -300", -300, 0, 0, 58},
        {"100 on each axis: 3 * 1666", 100, 100, 100, 19},
        {"511 on each axis: the 16-bit sum wraps", 511, 511, 511, 252},
    };
    // Equal values at all corners make the colour flat. Each coordinate is halved to index the
    // table: 511 gives d = 255 and entry 43350, three of which make 130050. That wraps to 64514,
    // and 64514 >> 8 = 252.
    for (const Case& c : cases) {
        fill_page(kPage, 250);
        const int16_t sx[] = {150, 170, 170, 150}, sy[] = {90, 90, 110, 110};
        const int16_t xs[] = {c.x, c.x, c.x, c.x}, ys[] = {c.y, c.y, c.y, c.y},
                      zs[] = {c.z, c.z, c.z, c.z};
        fill_squares_polygon(4, sx, sy, xs, ys, zs, kPage);
        for (int x = 149; x <= 171; ++x)
            for (int y = 89; y <= 111; ++y) {
                const bool inside = x >= 151 && x <= 170 && y >= 90 && y <= 110;
                ASSERT_EQ(pixel(kPage, x, y), inside ? c.colour : 250)
                    << c.name << " " << x << "," << y;
            }
    }
    EXPECT_TRUE(routines_whole());
}

TEST_F(ColumnFillers, SquaresTakeXFromTheUpperEdgeForTheWholeColumn) {
    const int16_t sx[] = {150, 170, 170, 150}, sy[] = {90, 90, 110, 110};
    const int16_t xs[] = {0, 0, 300, 300}, zero[] = {0, 0, 0, 0};
    const int16_t ys[] = {0, 0, 300, 300};
    // X is 0 along the top edge and 300 along the bottom, so colour 0 in every row shows that the
    // bottom value is not used.
    fill_squares_polygon(4, sx, sy, xs, zero, zero, kPage);
    for (int y = 90; y <= 110; ++y) EXPECT_EQ(pixel(kPage, 160, y), 0) << y;
    // Y, unlike X, is interpolated down the column: 0 at the top, 58 at the bottom.
    fill_squares_polygon(4, sx, sy, zero, ys, zero, kPage);
    EXPECT_EQ(pixel(kPage, 160, 90), 0);
    EXPECT_EQ(pixel(kPage, 160, 110), 58);
    // Halfway down Y is about 150, so the index is about 331 and the colour about 3750 >> 8 = 14.
    EXPECT_LT(pixel(kPage, 160, 100), 58);
}

}  // namespace
