// The rippling house's scan converter: edges into the row tables, rows into colour-stepped
// spans in display memory, the venetian-blind rows, clipping at the top and the bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "scenes/scene3_rippling_house.h"
#include "tests/scenes/scene3_machine.h"

namespace {

// The inclusive span expected for one screen row; left equals right where an edge leaves a single
// column there.
struct Row {
    int16_t y, left, right;
};

// Owns the two wave tables and points the scene's globals at them, so an edge scan or a face fill
// can run alone, without the scene's own set-up or its projection.
struct Scene3Scan : ::testing::Test {
    scene3_test::Scene3Machine pc;
    std::vector<int16_t> a = std::vector<int16_t>(kScene3WaveEntries);
    std::vector<int16_t> b = std::vector<int16_t>(kScene3WaveEntries);

    void SetUp() override {
        scene3_fill_waves(a.data(), b.data());
        scene3_wave_a = a.data();
        scene3_wave_b = b.data();
        // Rows are drawn while y % 16 is at most this level, and y % 16 never passes 15, so 16
        // lets every row through.
        scene3_reveal_level = 16;
    }

    // Gives the face's four corners (a triangle repeats its third) these screen points.
    static void place(uint16_t face, std::initializer_list<std::pair<int16_t, int16_t>> points) {
        // The fill takes no face argument: it works from this global, so place() has to run before
        // scene3_fill_face.
        scene3_face = face;
        int i = 0;
        for (const auto& [x, y] : points) {
            // The points go in through the face's corner indices. Where a triangle repeats its
            // third corner the last point written wins, so both entries must carry the same point.
            scene3_sx[scene3_faces[face][i]] = x;
            scene3_sy[scene3_faces[face][i]] = y;
            ++i;
        }
    }

    // The lit columns of row y of page 0, as [first, last]; {-1, -1} when the row is black.
    std::pair<int, int> lit(int y) {
        // Just the two ends are kept, so a black gap between them goes unnoticed here.
        int first = -1, last = -1;
        for (int x = 0; x < 320; ++x) {
            if (pc.pixel(0, x, y) == 0) continue;
            if (first < 0) first = x;
            last = x;
        }
        return {first, last};
    }

    static bool tables_empty() {
        // The right column alone marks a row as empty; the left one may hold an old value.
        return std::all_of(scene3_span_right, scene3_span_right + kScene3Rows,
                           [](int16_t r) { return r == kScene3SpanEmpty; });
    }
};

TEST_F(Scene3Scan, EdgesRecordWhereTheyEnterEachRow) {
    struct Case {
        const char* name;
        int16_t x1, y1, x2, y2;
        std::vector<Row> rows;
        // False for a case that lists samples of its rows, here the 41-row slope cut at the top.
        bool all_rows = true;  // every row not listed stays empty
    };
    // Columns are rounded to the nearest, with halves going the way the edge runs downward: from
    // (5, 0) to (7, 4) row 1 is 5.5 and gives 6, while from (7, 0) to (5, 4) row 3 is 5.5 and
    // gives 5. Swapping the end points changes nothing. The clipped edge has slope 1, so 20 rows
    // above the screen move its start from 100 to 120.
    const Case cases[] = {
        {"shallow", 0, 0, 10, 2, {{0, 0, 0}, {1, 3, 3}, {2, 10, 10}}},
        {"shallow, drawn upward", 10, 2, 0, 0, {{0, 0, 0}, {1, 3, 3}, {2, 10, 10}}},
        {"horizontal", 4, 5, 9, 5, {{5, 4, 9}}},
        {"steep", 5, 0, 7, 4, {{0, 5, 5}, {1, 6, 6}, {2, 6, 6}, {3, 7, 7}, {4, 7, 7}}},
        {"steep to the left", 7, 0, 5, 4, {{0, 7, 7}, {1, 6, 6}, {2, 6, 6}, {3, 5, 5}, {4, 5, 5}}},
        {"vertical", 3, 1, 3, 3, {{1, 3, 3}, {2, 3, 3}, {3, 3, 3}}},
        {"above the screen", 0, -10, 5, -1, {}},
        {"clipped at the top",
         100,
         -20,
         140,
         20,
         {{0, 120, 120}, {10, 130, 130}, {20, 140, 140}},
         false},
        {"running below the tables",
         10,
         195,
         10,
         260,
         {{195, 10, 10}, {196, 10, 10}, {197, 10, 10}, {198, 10, 10}, {199, 10, 10}}},
    };
    for (const Case& c : cases) {
        // The scan leaves its rows in the tables, so without this the previous case's spans would
        // show up as unlisted rows.
        for (int16_t y = 0; y < kScene3Rows; ++y) scene3_span_right[y] = kScene3SpanEmpty;
        scene3_face = 6;
        scene3_scan_edge(c.x1, c.y1, c.x2, c.y2, 0, 0);
        std::vector<bool> listed(kScene3Rows, false);
        for (const Row& r : c.rows) {
            listed[r.y] = true;
            EXPECT_EQ(scene3_span_left[r.y], r.left) << c.name << ", row " << r.y;
            EXPECT_EQ(scene3_span_right[r.y], r.right) << c.name << ", row " << r.y;
        }
        if (!c.all_rows) continue;
        for (int16_t y = 0; y < kScene3Rows; ++y) {
            if (listed[y]) continue;
            EXPECT_EQ(scene3_span_right[y], kScene3SpanEmpty) << c.name << ", row " << y;
        }
    }
}

TEST_F(Scene3Scan, UpwardEdgesColourTheLeftAndDownwardEdgesTheRightFromTheirWaves) {
    // Rows an edge does not touch must keep this 0, which the checks below expect outside each
    // edge's range.
    for (int16_t y = 0; y < kScene3Rows; ++y)
        scene3_edge_colour_left[y] = scene3_edge_colour_right[y] = 0;
    scene3_face = 0;                            // base 160
    scene3_scan_edge(50, 30, 60, 10, 40, 300);  // upward: rows 10..30
    scene3_scan_edge(70, 20, 90, 40, 40, 300);  // downward: rows 20..40
    for (int16_t y = 0; y < 50; ++y) {
        // The wave index is the edge's phase plus the screen row: row 10 reads a[50] on the left,
        // row 20 reads b[320] on the right. The sum has to stay below kScene3WaveEntries.
        const uint16_t left = (y >= 10 && y <= 30) ? uint16_t(160 + a[40 + y]) : 0;
        const uint16_t right = (y >= 20 && y <= 40) ? uint16_t(160 + b[300 + y]) : 0;
        EXPECT_EQ(scene3_edge_colour_left[y], left) << "row " << y;
        EXPECT_EQ(scene3_edge_colour_right[y], right) << "row " << y;
    }
}

TEST_F(Scene3Scan, EachRowStepsFromTheLowerEdgeColourTowardTheHigher) {
    // Corners run clockwise on the screen, so the right side is scanned downward and the left side
    // upward, which decides the wave each one takes its colour from.
    place(6, {{100, 50}, {150, 50}, {150, 90}, {100, 90}});
    scene3_fill_face(7, 200, 0);
    for (int y = 40; y < 100; ++y) {
        const auto [first, last] = lit(y);
        if (y < 50 || y > 90) {
            EXPECT_EQ(first, -1) << "row " << y;
            continue;
        }
        ASSERT_EQ(first, 100) << "row " << y;
        ASSERT_EQ(last, 150) << "row " << y;
        // Face 6 has base 96; 7 and 200 are the phases passed to the fill for waves a and b.
        const int cl = 96 + a[7 + y], cr = 96 + b[200 + y];
        const int low = std::min(cl, cr), high = std::max(cl, cr);
        EXPECT_EQ(pc.pixel(0, 100, y), low) << "row " << y;
        const int end = pc.pixel(0, 150, y);
        // The colour advances in fractions across the 51 columns, so the last pixel may end one
        // short of the higher colour.
        EXPECT_TRUE(end == high || end == high - 1) << "row " << y << ": " << end;
        for (int x = 101; x <= 150; ++x)
            ASSERT_GE(pc.pixel(0, x, y), pc.pixel(0, x - 1, y)) << "row " << y << " x " << x;
        // The exchange is left in the tables.
        EXPECT_EQ(scene3_edge_colour_left[y], low) << "row " << y;
        // If the left edge came out at 110 and the right at 100, the row would still run from 100
        // up to 110, and the tables would then hold 100 on the left.
        EXPECT_EQ(scene3_edge_colour_right[y], high) << "row " << y;
    }
    EXPECT_TRUE(tables_empty());
}

TEST_F(Scene3Scan, RowsAboveTheRevealLevelInTheirPhaseOf16AreLeftOut) {
    // Level -1 hides every row, since no phase is below 0; 15 and 16 both show them all.
    for (const int16_t level : {-1, 0, 3, 15, 16}) {
        // Each level is judged on its own pixels; rows lit by the level before would hide a row
        // this one failed to draw.
        for (int p = 0; p < 4; ++p)
            for (uint16_t o = 0; o < kPageBytes; ++o) pc.machine.vga().set_plane(p, o, 0);
        scene3_reveal_level = level;
        place(6, {{100, 10}, {150, 10}, {150, 60}, {100, 60}});
        scene3_fill_face(0, 0, 0);
        for (int y = 10; y <= 60; ++y) {
            // At level 3 rows 16 to 19 are lit and 20 to 31 stay black.
            const bool shown = (y % 16) <= level;
            EXPECT_EQ(lit(y).first, shown ? 100 : -1) << "level " << level << ", row " << y;
        }
        // Hidden rows must be emptied too, or their spans would leak into the next face filled.
        EXPECT_TRUE(tables_empty()) << "level " << level;
    }
}

TEST_F(Scene3Scan, OnePixelRowsAndZeroWidthFacesDrawNothing) {
    // A triangle's apex row holds one pixel; the row below it three.
    place(4, {{120, 40}, {160, 100}, {80, 100}, {80, 100}});
    scene3_fill_face(0, 0, 0);
    // The apex has equal left and right columns, and such a row is skipped, not drawn as one
    // pixel.
    EXPECT_EQ(lit(40).first, -1);
    // The sides move 40 columns in 60 rows, so one row down they stand at 119.33 and 120.67,
    // rounded to 119 and 121.
    EXPECT_EQ(lit(41), std::make_pair(119, 121));
    EXPECT_TRUE(tables_empty());

    // All corners in one column: every row is one pixel and the colour step is never taken.
    place(7, {{200, 120}, {200, 125}, {200, 160}, {200, 130}});
    scene3_fill_face(0, 0, 0);
    for (int y = 110; y < 170; ++y) EXPECT_EQ(lit(y).first, -1) << "row " << y;
    // Skipping a one-pixel row still has to reset its table entry.
    EXPECT_TRUE(tables_empty());
}

TEST_F(Scene3Scan, FacesReachingPastTheTopOrBottomAreFilledOnScreenOnly) {
    // Sloping sides cut at row 0 start where the slope crosses it.
    place(6, {{100, -20}, {200, -20}, {240, 20}, {140, 20}});
    scene3_fill_face(0, 0, 0);
    // Both sides have slope 1, so 20 rows below their upper corners they have moved from 100 and
    // 200 to 120 and 220.
    EXPECT_EQ(lit(0), std::make_pair(120, 220));
    EXPECT_EQ(lit(20), std::make_pair(140, 240));
    EXPECT_TRUE(tables_empty());

    place(8, {{60, 150}, {90, 150}, {90, 260}, {60, 260}});
    scene3_fill_face(0, 0, 0);
    // The sides run on to row 260, but the face keeps its full width down to row 199, the last on
    // the screen.
    for (int y = 150; y < 200; ++y) EXPECT_EQ(lit(y), std::make_pair(60, 90)) << "row " << y;
    // Rows 200 and on would land in the next page.
    for (uint16_t o = kPageBytes; o < 2 * kPageBytes; ++o)
        for (int p = 0; p < 4; ++p) ASSERT_EQ(pc.machine.vga().plane(p, o), 0) << "offset " << o;
    EXPECT_TRUE(tables_empty());
}

}  // namespace
