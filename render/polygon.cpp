/*
 * Clips a polygon's bounding box to the screen, widens the frame's dirty rectangle by it, and
 * turns an edge into one row per column. polygon_bounds comes first for a polygon: its result
 * tells a filler whether to go on, and its box limits the rows or columns read back later. Once
 * per frame dirty_rectangle_bookkeeping moves the collected rectangle down through two
 * generations. The box and the edge tables are shared, so one polygon must be finished before the
 * next begins.
 */
#include "render/polygon.h"

int16_t poly_min_x, poly_max_x, poly_min_y, poly_max_y;

uint8_t dirty_top, dirty_bottom;
uint16_t dirty_left, dirty_right;
uint8_t prev_dirty_top, prev_dirty_bottom;
uint16_t prev_dirty_left, prev_dirty_right;
uint8_t erase_top, erase_end;
uint16_t erase_left, erase_right;

namespace {

uint8_t top_y[kColumnTableEntries], bottom_y[kColumnTableEntries];
uint8_t top_u[kColumnTableEntries], top_v[kColumnTableEntries], top_shade[kColumnTableEntries];
uint8_t bottom_u[kColumnTableEntries], bottom_v[kColumnTableEntries],
    bottom_shade[kColumnTableEntries];
int16_t top_attr[3][kColumnTableEntries], bottom_attr[3][kColumnTableEntries];

}  // namespace

// Entry 0 of each table is column -1.
uint8_t* const column_top_y = top_y + 1;
uint8_t* const column_bottom_y = bottom_y + 1;
uint8_t* const column_top_u = top_u + 1;
uint8_t* const column_top_v = top_v + 1;
uint8_t* const column_top_shade = top_shade + 1;
uint8_t* const column_bottom_u = bottom_u + 1;
uint8_t* const column_bottom_v = bottom_v + 1;
uint8_t* const column_bottom_shade = bottom_shade + 1;
int16_t* const column_top_attr[3] = {top_attr[0] + 1, top_attr[1] + 1, top_attr[2] + 1};
int16_t* const column_bottom_attr[3] = {bottom_attr[0] + 1, bottom_attr[1] + 1, bottom_attr[2] + 1};

int16_t polygon_bounds(int16_t n, const int16_t* sx, const int16_t* sy) {
    poly_min_x = poly_max_x = sx[0];
    poly_min_y = poly_max_y = sy[0];
    for (int16_t i = 1; i < n; ++i) {
        if (sx[i] < poly_min_x) poly_min_x = sx[i];
        if (sx[i] > poly_max_x) poly_max_x = sx[i];
        if (sy[i] < poly_min_y) poly_min_y = sy[i];
        if (sy[i] > poly_max_y) poly_max_y = sy[i];
    }
    // The far limit is tested before the near one is moved: rows -5..10 become 0..10, while -5..-1
    // are rejected. After a -1 the box may be partly clipped and has no use.
    if (poly_min_y < 0) {
        if (poly_max_y < 0) return -1;
        poly_min_y = 0;
    }
    if (poly_max_y > 199) {
        if (poly_min_y > 199) return -1;
        poly_max_y = 199;
    }
    if (poly_min_x < 0) {
        if (poly_max_x < 0) return -1;
        poly_min_x = 0;
    }
    if (poly_max_x > 319) {
        if (poly_min_x > 319) return -1;
        poly_max_x = 319;
    }
    if (poly_min_y < dirty_top) dirty_top = uint8_t(poly_min_y);
    if (poly_max_y > dirty_bottom) dirty_bottom = uint8_t(poly_max_y);
    if (poly_min_x < dirty_left) dirty_left = uint16_t(poly_min_x);
    if (poly_max_x > dirty_right) dirty_right = uint16_t(poly_max_x);
    return 0;
}

void dirty_rectangle_bookkeeping() {
    // The older rectangle is used up before the newer one replaces it, here and for the columns
    // below.
    erase_top = prev_dirty_top;
    erase_end = uint8_t(prev_dirty_bottom + 1);
    prev_dirty_top = dirty_top;
    prev_dirty_bottom = dirty_bottom;
    erase_left = uint16_t(prev_dirty_left / 4);
    erase_right = uint16_t(prev_dirty_right / 4);
    prev_dirty_left = dirty_left;
    prev_dirty_right = dirty_right;
    // Crossed limits let the first box of the new frame set the four sides.
    dirty_left = 319;
    dirty_right = 0;
    dirty_top = 199;
    dirty_bottom = 0;
}

void walk_column_rows(uint8_t* table, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    // Needs x1 > x0, as w is a divisor. From row 10 to row 17 over 4 columns, whole is 1 and
    // fraction 49152 (three quarters), which gives rows 10, 11, 13, 15, 17.
    const uint16_t w = uint16_t(x1 - x0);
    const uint16_t d = uint16_t(y1 >= y0 ? y1 - y0 : y0 - y1);
    const uint16_t whole = uint16_t(d / w);
    const uint16_t fraction = uint16_t((uint32_t(d % w) << 16) / w);
    uint16_t accumulator = 0;
    int16_t y = y0;
    for (int16_t x = x0;; ++x) {
        table[x] = uint8_t(y);
        if (x == x1) break;
        const uint32_t sum = uint32_t(accumulator) + fraction;
        accumulator = uint16_t(sum);
        const uint16_t step = uint16_t(whole + (sum >> 16));  // the carry adds one more row
        y = int16_t(y1 >= y0 ? y + step : y - step);
    }
}
