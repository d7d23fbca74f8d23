/*
 * Fills convex polygons row by row in planar video memory. row_edge stores an edge's x per row in
 * the left or right table, and walk_row_spans turns the two tables into masked byte runs for a
 * store callback. fill_flat_polygon runs the whole sequence; a caller that runs the steps itself
 * must first set the two active tables and the row limits, for which y_extent serves when the
 * values are already on screen.
 */
#include "render/row_spans.h"

#include <utility>

#include "display/vga.h"
#include "pc/pc.h"
#include "render/fixed.h"
#include "render/polygon.h"

int16_t* active_row_left;
int16_t* active_row_right;

void row_edge(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // With clockwise corners and y growing downwards, a descending edge bounds the polygon on the
    // right and a rising one on the left.
    bool reversed = false;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        reversed = true;
    }
    if (y1 < 0) {
        if (y2 < 0) return;
        // The crossing is measured from the lower end: (0, -10) to (100, 40) gives 100 - 100 * 40
        // / 50 = 20 at row 0.
        x1 = int16_t(x2 - div32(mul32(int16_t(x2 - x1), y2), int16_t(y2 - y1)));
        y1 = 0;
    }
    if (y2 > 199) {
        if (y1 > 199) return;
        x2 = int16_t(x1 - div32(mul32(int16_t(x2 - x1), int16_t(y1 - 199)), int16_t(y2 - y1)));
        y2 = 199;
    }
    // Level edges, and edges clipped to a single row, set both sides here, since h below would be
    // a zero divisor.
    if (y1 == y2) {
        active_row_left[y1] = x1 < x2 ? x1 : x2;
        active_row_right[y1] = x1 < x2 ? x2 : x1;
        return;
    }
    int16_t* table = reversed ? active_row_left : active_row_right;
    // The last row gets the exact x2; stepping with a truncated fraction could fall short of it.
    table[y2] = x2;
    const uint16_t h = uint16_t(y2 - y1);
    const uint16_t d = uint16_t(x2 >= x1 ? x2 - x1 : x1 - x2);
    const uint16_t whole = uint16_t(d / h);
    const uint16_t fraction = uint16_t((uint32_t(d % h) << 16) / h);
    uint16_t accumulator = 0;
    int16_t x = x1;
    for (int16_t y = y1; y < y2; ++y) {
        table[y] = x;
        const uint32_t sum = uint32_t(accumulator) + fraction;
        accumulator = uint16_t(sum);
        const uint16_t step = uint16_t(whole + (sum >> 16));
        x = int16_t(x2 >= x1 ? x + step : x - step);
    }
}

void walk_row_spans(uint16_t page, uint8_t value, RowSpanStore store) {
    port_out8(kSequencerIndex, kSeqMapMask);
    for (int16_t y = poly_max_y; y > poly_min_y; --y) {  // the box's top row is not filled
        int16_t left = active_row_left[y], right = active_row_right[y];
        if (left < 0) left = 0;
        if (right > 319) right = 319;
        // This also drops spans wholly beside the screen, because after the cuts above their right
        // end is not past their left.
        if (right <= left) continue;
        // Pixels left .. right - 1.
        const uint16_t row = uint16_t(page + kBytesPerRow * y);
        const int16_t first = int16_t(left >> 2), last = int16_t(right >> 2);
        const int lp = left & 3, rp = right & 3;
        // The span lies within one byte: left 5 and right 7 give 0x10 + 8 - 2 = 0x16, planes 1 and
        // 2.
        if (first == last) {
            // Bit 4 of the mask falls outside the four planes and is ignored.
            port_out8(kSequencerData, uint8_t(0x10 + (1 << rp) - (1 << lp)));
            store(uint16_t(row + first), value, 1);
            continue;
        }
        port_out8(kSequencerData, uint8_t(0x10 - (1 << lp)));
        store(uint16_t(row + first), value, 1);
        const int16_t whole = int16_t(last - first - 1);
        if (whole > 0) {
            // The processor stores long runs as 16-bit words, eight bytes a group; the bytes
            // written are the same.
            port_out8(kSequencerData, kAllPlanes);
            store(uint16_t(row + first + 1), value, uint32_t(whole));
        }
        // With rp 0 the span ends on a byte boundary, and byte last holds none of its pixels.
        if (rp != 0) {
            port_out8(kSequencerData, uint8_t((1 << rp) - 1));
            store(uint16_t(row + last), value, 1);
        }
    }
}

void fill_row_spans(uint8_t colour, uint16_t page) { walk_row_spans(page, colour, video_fill); }

void fill_flat_polygon(int16_t n, const int16_t* xs, const int16_t* ys, uint8_t colour,
                       uint16_t page) {
    if (polygon_bounds(n, xs, ys) == -1) return;
    for (int16_t i = 1; i < n; ++i) row_edge(xs[i - 1], ys[i - 1], xs[i], ys[i]);
    row_edge(xs[n - 1], ys[n - 1], xs[0], ys[0]);
    fill_row_spans(colour, page);
}

void y_extent(int16_t n, const int16_t* ys) {
    poly_min_y = poly_max_y = ys[0];
    for (int16_t i = 1; i < n; ++i) {
        if (ys[i] < poly_min_y) poly_min_y = ys[i];
        if (ys[i] > poly_max_y) poly_max_y = ys[i];
    }
}
