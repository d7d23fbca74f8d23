/*
 * Fills polygons on the planar screen one column at a time, with shaded texture, plain shade or
 * sums looked up in a table of squares. Each filler walks the polygon's edges first; an edge
 * running rightwards writes the shared per-column top arrays and one running leftwards the bottom
 * arrays, so the order of the vertices matters. It then goes through the columns from right to
 * left, turns the top and bottom values into a start and a step, and runs a column routine cut to
 * that height. The column arrays are overwritten by the next polygon, so walking and drawing must
 * not be interleaved between polygons.
 */
#include "render/column_fillers.h"

#include <utility>

#include "display/vga.h"
#include "pc/pc.h"
#include "render/column_routine.h"
#include "render/fixed.h"
#include "render/polygon.h"
#include "render/textured_columns.h"

// These start out null and are not set here; a filler passes its routine straight to the cut and
// run calls, so they must be assigned before the first polygon.
uint8_t* shaded_texture_column_routine;
uint8_t* shade_column_routine;
uint8_t* squares_column_routine;
uint16_t* squares_table;

namespace {

// A 16-bit value shifted left in 16 bits (the upper bits fall out).
int16_t shl16(int16_t v, int bits) { return int16_t(uint16_t(v) << bits); }

// Done once for each polygon; map_mask_for_column then writes just the data port. Selecting
// another Sequencer register in between would send the column masks to the wrong place.
void select_map_mask() { port_out8(kSequencerIndex, kSeqMapMask); }
void map_mask_for_column(int16_t x) { port_out8(kSequencerData, uint8_t(1 << (x & 3))); }
// Four neighbouring columns share an address and differ in plane: x = 6 is plane 2 (mask 04h) at
// byte 1 of the row. The sum wraps in 16 bits.
uint16_t column_destination(uint16_t page, uint8_t top, int16_t x) {
    return uint16_t(page + kBytesPerRow * top + (x >> 2));
}

}  // namespace

// Entry i is two thirds of (i - 256) squared, rounded down: entry 256 is 0 and entry 286 is 600.
// The largest, entry 0, is 43690 and fits 16 bits. The table needs room for 512 entries.
void build_squares_table(uint16_t* table) {
    for (int32_t i = 0; i < 512; ++i) table[i] = uint16_t((10 * (i - 256) * (i - 256)) / 15);
}

void shaded_texture_walk_edge(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t u_a,
                              int16_t v_a, int16_t shade_a, int16_t u_b, int16_t v_b,
                              int16_t shade_b) {
    // Only the screen points are exchanged; the attributes keep their corners.
    bool lower = false;
    // After the exchange x1 belongs to corner a, which is why the lower loop starts from the a
    // values and adds the steps, while the upper one starts from b and subtracts.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        lower = true;
    }
    // The clips move the rows only; the attributes are not adjusted.
    if (x0 < 0) {
        if (x1 < 0) return;
        // The row where the edge crosses column 0: from (-100, 0) to (100, 50) it is 50 - 50 * 100
        // / 200 = 25.
        y0 = int16_t(y1 - div16(mul16(int16_t(y1 - y0), x1), int16_t(x1 - x0)));
        x0 = 0;
    }
    if (x1 > 319) {
        if (x0 > 319) return;
        y1 = int16_t(y0 - div16(mul16(int16_t(x0 - 319), int16_t(y1 - y0)), int16_t(x1 - x0)));
        x1 = 319;
    }
    // A vertical edge covers no column, and its width of zero would be the divisor below.
    if (x0 == x1) return;
    const int16_t w = int16_t(x1 - x0);
    // Steps in 8.8 over the clipped width: u from 10 to 74 across 32 columns gives 16384 / 32 =
    // 512, or 2 a column. The difference must lie in -128..127 or the shift loses its top bits.
    const int16_t du = div16(shl16(int16_t(u_b - u_a), 8), w);
    const int16_t dv = div16(shl16(int16_t(v_b - v_a), 8), w);
    const int16_t ds = div16(shl16(int16_t(shade_b - shade_a), 8), w);
    // From the right end leftwards; column x0 receives no attributes from this edge.
    if (!lower) {
        uint16_t u = uint16_t(u_b << 8), v = uint16_t(v_b << 8), s = uint16_t(shade_b << 8);
        for (int16_t x = x1; x > x0; --x) {
            column_top_u[x] = uint8_t(u >> 8);
            column_top_v[x] = uint8_t(v >> 8);
            column_top_shade[x] = uint8_t(s >> 8);
            u = uint16_t(u - du);
            v = uint16_t(v - dv);
            s = uint16_t(s - ds);
        }
    } else {
        uint16_t u = uint16_t(u_a << 8), v = uint16_t(v_a << 8), s = uint16_t(shade_a << 8);
        for (int16_t x = x1; x > x0; --x) {
            column_bottom_u[x] = uint8_t(u >> 8);
            column_bottom_v[x] = uint8_t(v >> 8);
            column_bottom_shade[x] = uint8_t(s >> 8);
            u = uint16_t(u + du);
            v = uint16_t(v + dv);
            s = uint16_t(s + ds);
        }
    }
    walk_column_rows(lower ? column_bottom_y : column_top_y, x0, y0, x1, y1);
}

void fill_shaded_texture_polygon(int16_t n, const int16_t* sx, const int16_t* sy,
                                 const int16_t* shade, const int16_t* u, const int16_t* v,
                                 uint16_t page) {
    if (polygon_bounds(n, sx, sy) == -1) return;
    for (int16_t i = 1; i <= n; ++i) {
        const int16_t a = int16_t(i - 1), b = int16_t(i == n ? 0 : i);
        shaded_texture_walk_edge(sx[a], sy[a], sx[b], sy[b], u[a], v[a], shade[a], u[b], v[b],
                                 shade[b]);
    }
    select_map_mask();
    // The leftmost column is left out because the edge walk gives its left end no attributes.
    for (int16_t x = poly_max_x; x > poly_min_x; --x) {
        const uint8_t top = column_top_y[x];
        const int16_t h = int16_t(column_bottom_y[x] - top);
        // Besides skipping empty or inverted columns, this keeps h from being a zero divisor in
        // the steps.
        if (h <= 0) continue;
        // The column arrays hold bytes, read back here as signed values from -128 to 127.
        const int16_t tu = int8_t(column_top_u[x]), tv = int8_t(column_top_v[x]),
                      ts = int8_t(column_top_shade[x]);
        const int16_t bu = int8_t(column_bottom_u[x]), bv = int8_t(column_bottom_v[x]),
                      bs = int8_t(column_bottom_shade[x]);
        ShadedTextureSpanRegisters r;
        r.texture = active_texture;
        r.u = uint16_t(shl16(tu, 8));  // 8.8
        r.v = uint16_t(shl16(tv, 8));
        // Shade 40 becomes 0A00h, whose high byte is 10. The step below uses the same scale, so
        // the two can be added directly.
        r.shade = uint16_t(shl16(ts, 6));  // 10.6: the high byte is the shade div 4
        r.u_step = uint16_t(div16(shl16(int16_t(bu - tu), 8), h));
        r.v_step = uint16_t(div16(shl16(int16_t(bv - tv), 8), h));
        r.shade_step = uint16_t(div16(shl16(int16_t(bs - ts), 6), h));
        r.destination = column_destination(page, top, x);
        map_mask_for_column(x);
        const ColumnRoutineCut cut =
            cut_column_routine(shaded_texture_column_routine, ColumnTemplate::ShadedTextureSpan, h);
        run_shaded_texture_span_routine(shaded_texture_column_routine, r);
        // All columns share one routine, so the cut for this height has to be undone before the
        // next column makes its own.
        mend_column_routine(cut);
    }
}

void shade_walk_edge(int16_t x0, int16_t y0, int16_t shade0, int16_t x1, int16_t y1,
                     int16_t shade1) {
    bool lower = false;
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        // Unlike in the textured walk, the shade moves with its point, so one loop running from
        // the right end serves both sides.
        std::swap(shade0, shade1);
        lower = true;
    }
    // The left clip stops at column -1 but takes the edge's row at column 0.
    if (x0 < -1) {
        if (x1 < 0) return;
        const int16_t w = int16_t(x1 - x0);
        y0 = int16_t(y1 - div16(mul16(int16_t(y1 - y0), x1), w));
        // The shade is taken at column -1, the excluded left end, so that column 0 still gets a
        // value. From -101 to 99 with shades 0 to 100 it becomes 100 - 100 * 100 / 200 = 50.
        shade0 = int16_t(shade1 - div16(mul16(int16_t(shade1 - shade0), int16_t(x1 + 1)), w));
        x0 = -1;
    }
    if (x1 > 319) {
        // An edge starting at column 319 has nothing to give either, as its left end is excluded.
        if (x0 > 318) return;
        const int16_t w = int16_t(x1 - x0);
        y1 = int16_t(y0 - div16(mul16(int16_t(x0 - 319), int16_t(y1 - y0)), w));
        // The shade at column 319: from 219 to 419 with shades 0 to 80 it is 80 * 100 / 200 = 40.
        shade1 = int16_t(shade0 + div16(mul16(int16_t(shade1 - shade0), int16_t(319 - x0)), w));
        x1 = 319;
    }
    const int16_t w = int16_t(x1 - x0);
    if (w == 0) return;
    const int16_t ds = div16(shl16(int16_t(shade1 - shade0), 8), w);
    uint8_t* shades = lower ? column_bottom_shade : column_top_shade;
    uint16_t s = uint16_t(shade1 << 8);
    for (int16_t x = x1; x > x0; --x) {
        shades[x] = uint8_t(s >> 8);
        s = uint16_t(s - ds);
    }
    walk_column_rows(lower ? column_bottom_y : column_top_y, x0, y0, x1, y1);
}

void fill_shade_polygon(int16_t n, const int16_t* sx, const int16_t* sy, const int16_t* shade,
                        uint16_t page) {
    if (polygon_bounds(n, sx, sy) == -1) return;
    for (int16_t i = 1; i <= n; ++i) {
        const int16_t a = int16_t(i - 1), b = int16_t(i == n ? 0 : i);
        shade_walk_edge(sx[a], sy[a], shade[a], sx[b], sy[b], shade[b]);
    }
    select_map_mask();
    for (int16_t x = poly_max_x; x > poly_min_x; --x) {
        const uint8_t top = column_top_y[x];
        const int16_t h = int16_t(column_bottom_y[x] - top);
        if (h <= 0) continue;
        const int16_t ts = int8_t(column_top_shade[x]), bs = int8_t(column_bottom_shade[x]);
        ShadeSpanRegisters r;
        // Shade 40 becomes 1400h, high byte 20. Top and bottom are scaled alike, so the step
        // carries the shade from one towards the other in h rows.
        r.shade = uint16_t(shl16(ts, 7));  // the high byte is the shade div 2
        r.shade_step = uint16_t(div16(shl16(int16_t(bs - ts), 7), h));
        r.destination = column_destination(page, top, x);
        map_mask_for_column(x);
        const ColumnRoutineCut cut =
            cut_column_routine(shade_column_routine, ColumnTemplate::ShadeSpan, h);
        run_shade_span_routine(shade_column_routine, r);
        mend_column_routine(cut);
    }
}

void squares_walk_edge(int16_t x0, int16_t y0, const int16_t* values0, int16_t x1, int16_t y1,
                       const int16_t* values1) {
    // Local copies, because the exchange and the clips change the values and the caller's arrays
    // are const.
    int16_t v0[3] = {values0[0], values0[1], values0[2]};
    int16_t v1[3] = {values1[0], values1[1], values1[2]};
    bool lower = false;
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        std::swap(v0, v1);
        lower = true;
    }
    if (x0 < -1) {
        if (x1 < 0) return;
        const int16_t w = int16_t(x1 - x0);
        y0 = int16_t(y1 - div16(mul16(int16_t(y1 - y0), x1), w));
        for (int i = 0; i < 3; ++i)
            v0[i] = int16_t(v1[i] - div16(mul16(int16_t(v1[i] - v0[i]), int16_t(x1 + 1)), w));
        x0 = -1;
    }
    if (x1 > 319) {
        if (x0 > 318) return;
        const int16_t w = int16_t(x1 - x0);
        y1 = int16_t(y0 - div16(mul16(int16_t(x0 - 319), int16_t(y1 - y0)), w));
        for (int i = 0; i < 3; ++i)
            v1[i] = int16_t(v0[i] + div16(mul16(int16_t(v1[i] - v0[i]), int16_t(319 - x0)), w));
        x1 = 319;
    }
    const int16_t w = int16_t(x1 - x0);
    if (w == 0) return;
    int16_t* const* attr = lower ? column_bottom_attr : column_top_attr;
    for (int i = 0; i < 3; ++i) {
        // 10.6 fixed point, stored down to column x0 itself.
        const int16_t step = div16(shl16(int16_t(v1[i] - v0[i]), 6), w);
        // A coordinate must lie in -512..511 to survive the shift by 6. Going from 20 to 100 over
        // 40 columns, the step is 5120 / 40 = 128, which is 2 in 10.6.
        uint16_t value = uint16_t(v1[i] << 6);
        for (int16_t x = x1; x >= x0; --x) {
            attr[i][x] = int16_t(value);
            value = uint16_t(value - step);
        }
    }
    walk_column_rows(lower ? column_bottom_y : column_top_y, x0, y0, x1, y1);
}

void fill_squares_polygon(int16_t n, const int16_t* sx, const int16_t* sy, const int16_t* x,
                          const int16_t* y, const int16_t* z, uint16_t page) {
    if (polygon_bounds(n, sx, sy) == -1) return;
    // The edges are those of a quadrilateral whatever n says, so the arrays must hold four
    // vertices; the & 3 closes the last edge back to vertex 0.
    for (int16_t i = 0; i < 4; ++i) {
        const int16_t a = i, b = int16_t((i + 1) & 3);
        const int16_t va[3] = {x[a], y[a], z[a]}, vb[3] = {x[b], y[b], z[b]};
        squares_walk_edge(sx[a], sy[a], va, sx[b], sy[b], vb);
    }
    select_map_mask();
    for (int16_t c = poly_max_x; c > poly_min_x; --c) {
        const uint8_t top = column_top_y[c];
        const int16_t h = int16_t(column_bottom_y[c] - top);
        if (h <= 0) continue;
        // Offset by 8000h the coordinates index the table after a shift by 7; X is taken at
        // the upper edge for the whole column.
        const uint16_t a = uint16_t(column_top_attr[0][c] + 0x8000);
        SquaresSpanRegisters r;
        r.table = squares_table;
        // Coordinate 20 is stored as 1280; with 8000h added and shifted by 7 it gives index 266,
        // where the table holds 66. A 16-bit value shifted by 7 is at most 511, so the index stays
        // inside the table.
        r.base = squares_table[a >> 7];
        r.b = uint16_t(column_top_attr[1][c] + 0x8000);
        r.c = uint16_t(column_top_attr[2][c] + 0x8000);
        // Taken from the stored values without the 8000h offset, which would cancel out, and kept
        // signed for the division.
        r.b_step = uint16_t(div16(int16_t(column_bottom_attr[1][c] - column_top_attr[1][c]), h));
        r.c_step = uint16_t(div16(int16_t(column_bottom_attr[2][c] - column_top_attr[2][c]), h));
        r.destination = column_destination(page, top, c);
        map_mask_for_column(c);
        const ColumnRoutineCut cut =
            cut_column_routine(squares_column_routine, ColumnTemplate::SquaresSpan, h);
        run_squares_span_routine(squares_column_routine, r);
        mend_column_routine(cut);
    }
}
