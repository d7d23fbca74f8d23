/*
 * Checks the drawing of textured columns in the order the work is done: building the unrolled
 * machine code, cutting it to a column's height, and filling the edge tables that give each column
 * its rows and texture coordinates. The routine holds 200 copies of a template, one per screen
 * row, and a temporary far return ends it early. Edges running left to right fill the top table
 * and those running right to left the bottom one. Those tables are reached through global
 * pointers, so each edge case sets up fresh ones before its call.
 */
#include <cstring>

#include "render/textured_columns.h"
#include "tests/render/render_machine.h"

namespace {

using render_test::RenderMachine;

TEST(ColumnRoutineBuild, CopiesCarryTheirRowDisplacements) {
    // The size is the prefix plus 200 copies, for instance 2 + 200 * 16 = 3202. The displacements
    // are byte positions within a copy, and -1 means that the template has none to patch, so its
    // copies must equal the template throughout.
    struct Case {
        ColumnTemplate t;
        uint16_t size;
        int prefix;
        int length;
        int displacement, displacement2;
    } cases[] = {
        {ColumnTemplate::TextureSpan, 3202, 2, 16, 10, -1},
        {ColumnTemplate::DoubledTextureSpan, 4202, 2, 21, 10, 15},
        {ColumnTemplate::ShadeSpan, 1400, 0, 7, 3, -1},
        {ColumnTemplate::ShadedTextureSpan, 5600, 0, 28, 16, -1},
        {ColumnTemplate::SquaresSpan, 7202, 2, 36, -1, -1},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> r = RenderMachine::routine(c.t);
        const ColumnTemplateShape& s = column_template_shape(c.t);
        ASSERT_EQ(r.size(), c.size);
        EXPECT_EQ(s.length, c.length);
        for (int i = 0; i < c.prefix; ++i) EXPECT_EQ(r[size_t(i)], s.prefix[i]);
        for (int k = 0; k < 200; ++k) {
            const uint8_t* copy = r.data() + c.prefix + c.length * k;
            for (int i = 0; i < c.length; ++i) {
                uint8_t expected = code_templates[s.offset + i];
                // Displacements are stored low byte first. Copy 199 addresses 80 * 199 = 15920, or
                // 0x3E30, so its bytes are 0x30 and 0x3E.
                if (c.displacement >= 0 && i == c.displacement) expected = uint8_t(80 * k);
                if (c.displacement >= 0 && i == c.displacement + 1) expected = uint8_t(80 * k >> 8);
                // The doubled template writes a second time 32000 bytes further on. For copy 199
                // that is 47920, or 0xBB30, which still fits in 16 bits.
                if (c.displacement2 >= 0 && i == c.displacement2)
                    expected = uint8_t((80 * k + 32000) & 0xFF);
                if (c.displacement2 >= 0 && i == c.displacement2 + 1)
                    expected = uint8_t((80 * k + 32000) >> 8);
                ASSERT_EQ(copy[i], expected) << int(c.t) << " copy " << k << " byte " << i;
            }
            // If the byte at the cut position were already a far return, an uncut routine would
            // end in its first copy.
            EXPECT_NE(copy[s.cut], kFarReturn);
        }
    }
    // The templates are separated by single zero bytes.
    EXPECT_EQ(code_templates[16], 0);
    // The separators lie where template lengths of 16, 7, 28 and 21 bytes put them, with one byte
    // added for each zero passed: 17 + 7 = 24, 25 + 28 = 53 and 54 + 21 = 75.
    EXPECT_EQ(code_templates[24], 0);
    EXPECT_EQ(code_templates[53], 0);
    EXPECT_EQ(code_templates[75], 0);
}

TEST(ColumnRoutineBuild, CutPatchesCopyHAndMendRestoresIt) {
    // The heights cover the first copy, the second, the last, and one beyond the 200 copies, which
    // must be limited to copy 199.
    for (int16_t h : {int16_t(0), int16_t(1), int16_t(199), int16_t(230)}) {
        const ColumnTemplateShape& s = column_template_shape(ColumnTemplate::DoubledTextureSpan);
        std::vector<uint8_t> r = RenderMachine::routine(ColumnTemplate::DoubledTextureSpan);
        r.resize(r.size() + 64, 0x5A);  // whatever follows the routine in memory
        const std::vector<uint8_t> before = r;
        const ColumnRoutineCut cut =
            cut_column_routine(r.data(), ColumnTemplate::DoubledTextureSpan, h);
        // A span taller than the routine is cut after its last copy, never beyond it.
        const int copy = h > 199 ? 199 : h;
        // The prefix occurs once, ahead of copy 0, so it is added outside the multiplication. With
        // 21 bytes a copy, height 1 cuts at 2 + 21 + s.cut.
        const size_t at = size_t(s.prefix_length + s.length * copy + s.cut);
        for (size_t i = 0; i < r.size(); ++i)
            ASSERT_EQ(r[i], i == at ? kFarReturn : before[i]) << "h " << h << " byte " << i;
        EXPECT_EQ(cut.saved, 0x03) << "the first byte of the v step";
        // The cut changes the shared routine in place, so it must be mended before the next
        // column, or a taller one would stop at the old height.
        mend_column_routine(cut);
        EXPECT_EQ(r, before) << "h " << h;
    }
}

// Column tables with room on both sides, to see what an edge leaves alone.
struct EdgeTables {
    uint8_t top[323], bottom[323];
    EdgeTables() {
        std::memset(top, 0xEE, sizeof top);
        std::memset(bottom, 0xEE, sizeof bottom);
        // The attribute tables are global and keep their values between cases. Resetting them to
        // -7 shows which columns an edge left unwritten.
        for (int i = 0; i < 3; ++i)
            for (int x = -1; x < 320; ++x) column_top_attr[i][x] = column_bottom_attr[i][x] = -7;
        // With this offset, index -1 is a real entry for edges clipped on the left, and one guard
        // byte remains at each end, for columns -2 and 320.
        active_column_top = top + 2;  // padding before column -1 and after 319
        active_column_bottom = bottom + 2;
    }
    int written(const uint8_t* t) const {
        int n = 0;
        // The filler 0xEE is 238, which is no screen row, so a stored row is not mistaken for an
        // untouched byte.
        for (int i = 0; i < 323; ++i) n += t[i] != 0xEE;
        return n;
    }
};

struct Edge {
    int16_t xa, ya, xb, yb, ua, va, ub, vb;
};

// Texture coordinates carry 8 fraction bits and are written from the right end backwards, stopping
// before the first column. In the first case u goes from 1 to 99 over 4 columns, a step of 98 *
// 256 / 4 = 6272, and column 10 keeps its -7. In the case clipped on the left, row 50 is stored at
// column -1 and the walk to row 80 then takes 31 columns, so truncation leaves row 79 at column
// 30.
TEST(TexturedColumnEdge, RowsAndTextureCoordinates) {
    struct Case {
        const char* name;
        Edge e;
        bool lower;
        int16_t first, last;    // columns that receive rows
        std::vector<int> rows;  // some rows: {column, row} pairs
        std::vector<int> u, v;  // {column, value} pairs
    } cases[] = {
        {"upper edge",
         {10, 20, 14, 28, 1, 3, 99, 3},
         false,
         10,
         14,
         {10, 20, 11, 22, 12, 24, 13, 26, 14, 28},
         {14, 99 * 256, 13, 99 * 256 - 6272, 12, 99 * 256 - 2 * 6272, 11, 99 * 256 - 3 * 6272, 10,
          -7},
         {14, 768, 11, 768, 10, -7}},
        {"the same edge reversed is a lower edge",
         {14, 28, 10, 20, 99, 3, 1, 3},
         true,
         10,
         14,
         {10, 20, 12, 24, 14, 28},
         {14, 99 * 256, 11, 99 * 256 - 3 * 6272, 10, -7},
         {12, 768, 10, -7}},
        {"falling edge: step 3, the last row is 1",
         {0, 10, 3, 0, 0, 0, 0, 0},
         false,
         0,
         3,
         {0, 10, 1, 7, 2, 4, 3, 1},
         {},
         {}},
        {"clipped on the left: row at column 0 stored for column -1",
         {-50, 0, 30, 80, 0, 0, 80, 0},
         false,
         -1,
         30,
         {-1, 50, 0, 50, 1, 51, 30, 79},
         {30, 80 * 256, 0, 50 * 256, -1, -7},
         {}},
        {"clipped on the right at 319",
         {300, 10, 400, 110, 0, 0, 100, 0},
         false,
         300,
         319,
         {300, 10, 319, 29},
         {319, 19 * 256, 301, 256},
         {}},
    };
    for (const Case& c : cases) {
        EdgeTables t;
        textured_column_edge(c.e.xa, c.e.ya, c.e.xb, c.e.yb, c.e.ua, c.e.va, c.e.ub, c.e.vb);
        const uint8_t* rows = c.lower ? active_column_bottom : active_column_top;
        int16_t* const* attr = c.lower ? column_bottom_attr : column_top_attr;
        // A polygon's upper and lower edges share the same columns, so an edge that wrote to the
        // other table would damage the opposite side.
        EXPECT_EQ(t.written(c.lower ? t.top : t.bottom), 0) << c.name;
        // The exact count catches stray writes anywhere in the table, which the few sampled
        // columns below could miss.
        EXPECT_EQ(t.written(c.lower ? t.bottom : t.top), c.last - c.first + 1) << c.name;
        EXPECT_EQ(rows[c.first - 1], 0xEE) << c.name;
        EXPECT_EQ(rows[c.last + 1], 0xEE) << c.name;
        for (size_t i = 0; i < c.rows.size(); i += 2)
            EXPECT_EQ(rows[c.rows[i]], c.rows[i + 1]) << c.name << " column " << c.rows[i];
        for (size_t i = 0; i < c.u.size(); i += 2)
            EXPECT_EQ(uint16_t(attr[0][c.u[i]]), uint16_t(c.u[i + 1]))
                << c.name << " u at " << c.u[i];
        for (size_t i = 0; i < c.v.size(); i += 2)
            EXPECT_EQ(uint16_t(attr[1][c.v[i]]), uint16_t(c.v[i + 1]))
                << c.name << " v at " << c.v[i];
    }
}

// An edge is dropped when its right end is left of column 0 or its left end is at 319 or beyond.
// The ends are put in order first, so the edge from 500 to 320 is rejected whichever way it runs.
TEST(TexturedColumnEdge, EdgesThatWriteNothing) {
    const Edge edges[] = {
        {10, 20, 10, 90, 0, 0, 50, 50},  // no horizontal extent
        {-50, 0, -2, 10, 0, 0, 50, 50},  // entirely left of the screen
        {-50, 0, -1, 10, 0, 0, 50, 50},
        {319, 5, 400, 50, 0, 0, 50, 50},  // starts at 319 after ordering
        {500, 5, 320, 50, 0, 0, 50, 50},
    };
    for (const Edge& e : edges) {
        EdgeTables t;
        textured_column_edge(e.xa, e.ya, e.xb, e.yb, e.ua, e.va, e.ub, e.vb);
        EXPECT_EQ(t.written(t.top) + t.written(t.bottom), 0) << e.xa << ".." << e.xb;
        for (int x = -1; x < 320; ++x) ASSERT_EQ(column_top_attr[0][x], -7) << e.xa << ".." << e.xb;
    }
}

// Unlike a textured edge, a line clipped on the left starts at column 0 and not at -1. From (-10,
// 0) to (10, 20) it has gone down 10 rows by then, so column 0 gets row 10.
TEST(ColumnLine, WritesTheSideItsDirectionImplies) {
    struct Case {
        const char* name;
        int16_t x1, y1, x2, y2;
        bool bottom;
        int16_t first, last;
        std::vector<int> rows;  // {column, row}
    } cases[] = {
        {"left to right", 10, 20, 14, 28, false, 10, 14, {10, 20, 12, 24, 14, 28}},
        {"right to left", 14, 28, 10, 20, true, 10, 14, {10, 20, 14, 28}},
        {"clipped at column 0", -10, 0, 10, 20, false, 0, 10, {0, 10, 10, 20}},
        {"clipped at column 319", 309, 0, 329, 20, false, 309, 319, {309, 0, 319, 10}},
        {"truncated end", 0, 0, 3, 2, false, 0, 3, {3, 1}},
    };
    for (const Case& c : cases) {
        EdgeTables t;
        column_line(c.x1, c.y1, c.x2, c.y2);
        const uint8_t* rows = c.bottom ? active_column_bottom : active_column_top;
        EXPECT_EQ(t.written(c.bottom ? t.top : t.bottom), 0) << c.name;
        EXPECT_EQ(t.written(c.bottom ? t.bottom : t.top), c.last - c.first + 1) << c.name;
        for (size_t i = 0; i < c.rows.size(); i += 2)
            EXPECT_EQ(rows[c.rows[i]], c.rows[i + 1]) << c.name << " column " << c.rows[i];
    }
    // A line that only reaches column 0 or starts at column 319 is dropped whole, even though that
    // one column is on the screen.
    const int16_t none[][4] = {{50, 10, 50, 90}, {-30, 0, 0, 10}, {319, 0, 340, 10}};
    for (const auto& l : none) {
        EdgeTables t;
        column_line(l[0], l[1], l[2], l[3]);
        EXPECT_EQ(t.written(t.top) + t.written(t.bottom), 0) << l[0] << ".." << l[2];
    }
}

// Vertices off the screen count in full, so the extent may go outside 0..319, and whoever uses it
// as a column range has to limit it.
TEST(ColumnExtent, SmallestAndLargestWithoutClipping) {
    const int16_t xs[] = {40, -90, 400, 12};
    x_extent(4, xs);
    EXPECT_EQ(poly_min_x, -90);
    EXPECT_EQ(poly_max_x, 400);
}

}  // namespace
