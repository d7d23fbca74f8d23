/*
 * Draws textured polygons one screen column at a time and can put such columns back from a saved
 * layer. textured_column_edge fills the row tables and the texture coordinate tables, and
 * textured_column_polygon then reads both boundaries per column and runs a column routine cut to
 * that height. For repairs, x_extent and column_line prepare the column limits and rows that
 * restore_columns copies. The callers choose the row tables, texture, store mode and routines
 * beforehand through the shared pointers.
 */
#include "render/textured_columns.h"

#include <utility>

#include "display/vga.h"
#include "pc/pc.h"
#include "render/column_routine.h"
#include "render/fixed.h"
#include "render/polygon.h"

uint8_t* active_column_top;
uint8_t* active_column_bottom;
const uint8_t* active_texture;
uint8_t column_store_mode;
uint8_t* texture_column_routine;
uint8_t* texture_column_routine_dual;

void textured_column_edge(int16_t xa, int16_t ya, int16_t xb, int16_t yb, int16_t ua, int16_t va,
                          int16_t ub, int16_t vb) {
    // On a clockwise polygon with y downwards, an edge running right to left is the lower
    // boundary.
    bool lower = false;
    if (xa > xb) {
        std::swap(xa, xb);
        std::swap(ya, yb);
        std::swap(ua, ub);
        std::swap(va, vb);
        lower = true;
    }
    int16_t w = int16_t(xb - xa);
    // The row is taken at column 0 but stored for column -1; u and v are taken at -1.
    if (xa < -1) {
        // With xa = -11, xb = 9 and u from 0 to 40, w is 20 and ua becomes 40 - 40 * 10 / 20 = 20.
        // w is then cut to 10, because the clip at the right and the texture steps divide by it.
        if (xb < 0) return;
        ya = int16_t(yb - div16(mul16(int16_t(yb - ya), xb), w));
        xa = -1;
        ua = int16_t(ub - div16(mul16(int16_t(ub - ua), int16_t(xb + 1)), w));
        va = int16_t(vb - div16(mul16(int16_t(vb - va), int16_t(xb + 1)), w));
        w = int16_t(xb + 1);
    }
    if (xb > 319) {
        // An edge starting at column 319 would have no width left after the clip.
        if (xa > 318) return;
        yb = int16_t(ya - div16(mul16(int16_t(xa - 319), int16_t(yb - ya)), w));
        xb = 319;
        ub = int16_t(ua + div16(mul16(int16_t(ub - ua), int16_t(319 - xa)), w));
        vb = int16_t(va + div16(mul16(int16_t(vb - va), int16_t(319 - xa)), w));
        w = int16_t(319 - xa);
    }
    // A vertical edge adds nothing to the tables; the edges it joins supply the rows of its
    // column.
    if (w == 0) return;
    // Steps are 8.8 fixed point. The product has 16 bits, so a texture difference must stay within
    // -128..127.
    const int16_t du = div16(mul16(int16_t(ub - ua), 256), w);
    const int16_t dv = div16(mul16(int16_t(vb - va), 256), w);
    int16_t* const* attr = lower ? column_bottom_attr : column_top_attr;
    // The walk starts at the right end: u from 10 to 30 over 5 columns has du = 1024, four texels,
    // and stores 30, 26, 22, 18, 14.
    uint16_t u = uint16_t(ub * 256), v = uint16_t(vb * 256);
    for (int16_t x = xb; x > xa; --x) {  // column xa gets no texture coordinates
        attr[0][x] = int16_t(u);
        attr[1][x] = int16_t(v);
        u = uint16_t(u - du);
        v = uint16_t(v - dv);
    }
    walk_column_rows(lower ? active_column_bottom : active_column_top, xa, ya, xb, yb);
}

void textured_column_polygon(int16_t n, const int16_t* xs, const int16_t* ys, const int16_t* us,
                             const int16_t* vs, uint16_t page) {
    // Nothing is drawn for a rejected polygon, and the tables keep their old contents.
    if (polygon_bounds(n, xs, ys) == -1) return;
    for (int16_t i = 1; i < n; ++i)
        textured_column_edge(xs[i - 1], ys[i - 1], xs[i], ys[i], us[i - 1], vs[i - 1], us[i],
                             vs[i]);
    textured_column_edge(xs[n - 1], ys[n - 1], xs[0], ys[0], us[n - 1], vs[n - 1], us[0], vs[0]);
    port_out8(kSequencerIndex, kSeqMapMask);
    for (int16_t x = poly_max_x; x > poly_min_x; --x) {  // column poly_min_x is not drawn
        port_out8(kSequencerData, uint8_t(1 << (x & 3)));
        const uint8_t top = active_column_top[x], bottom = active_column_bottom[x];
        // Skipping empty and crossed columns also keeps h, the divisor of the steps below, at 1 or
        // more.
        if (bottom <= top) continue;
        const int16_t h = int16_t(bottom - top);
        TextureSpanRegisters r;
        r.texture = active_texture;
        r.u = uint16_t(column_top_attr[0][x]);
        r.v = uint16_t(column_top_attr[1][x]);
        // The step is spread over h so that the bottom row meets the lower edge's coordinate: u
        // from 2560 to 3584 over 8 rows gives 128, half a texel per row.
        r.u_step = uint16_t(div16(int16_t(column_bottom_attr[0][x] - column_top_attr[0][x]), h));
        r.v_step = uint16_t(div16(int16_t(column_bottom_attr[1][x] - column_top_attr[1][x]), h));
        r.destination = uint16_t(page + kBytesPerRow * top + (x >> 2));
        // Either branch cuts the routine for this height, runs it, then mends it with what the cut
        // returned, so that the next column can be cut to another height.
        if (column_store_mode == 0) {
            const ColumnRoutineCut cut = cut_column_routine(texture_column_routine_dual,
                                                            ColumnTemplate::DoubledTextureSpan, h);
            run_doubled_texture_span_routine(texture_column_routine_dual, r);
            mend_column_routine(cut);
        } else {
            const ColumnRoutineCut cut =
                cut_column_routine(texture_column_routine, ColumnTemplate::TextureSpan, h);
            run_texture_span_routine(texture_column_routine, r);
            mend_column_routine(cut);
        }
    }
}

void column_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    bool reversed = false;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        reversed = true;
    }
    int16_t dx = int16_t(x2 - x1);
    if (x1 < 0) {
        // The left clip is at column 0 here, not -1, so an edge must reach column 1 to keep any
        // width.
        if (x2 < 1) return;
        // From (-20, 0) to (80, 50) the row at column 0 is 50 - 50 * 80 / 100 = 10.
        y1 = int16_t(y2 - div16(mul16(int16_t(y2 - y1), x2), dx));
        x1 = 0;
        dx = x2;
    }
    if (x2 > 319) {
        if (x1 > 318) return;
        y2 = int16_t(y1 - div16(mul16(int16_t(x1 - 319), int16_t(y2 - y1)), dx));
        x2 = 319;
        dx = int16_t(319 - x1);
    }
    if (dx == 0) return;
    uint8_t* table = reversed ? active_column_bottom : active_column_top;
    table[x2] = uint8_t(y2);  // the walk below ends on this entry again
    walk_column_rows(table, x1, y1, x2, y2);
}

void restore_columns(uint16_t page) {
    port_out8(kSequencerIndex, kSeqMapMask);
    set_write_mode(1);  // each write stores the latched planes, masked by the Map Mask
    for (int16_t x = poly_max_x; x > poly_min_x; --x) {
        const uint8_t top = active_column_top[x], bottom = active_column_bottom[x];
        if (bottom <= top) continue;
        const int16_t h = int16_t(bottom - top);
        port_out8(kSequencerData, uint8_t(1 << (x & 3)));
        // Rows top .. bottom - 1: one row fewer than the column routines draw.
        uint16_t offset = uint16_t(page + kBytesPerRow * top + (x >> 2));
        for (int16_t row = 0; row < h; ++row, offset = uint16_t(offset + 80)) {
            // The read matters for its side effect: it loads the four plane latches. The write
            // then stores those latches, and its data byte 0 is ignored.
            video_read(uint16_t(offset + kSavedLayerDistance));
            video_write(offset, 0);
        }
    }
    // Later stores need mode 0, since mode 1 would ignore the colours they write.
    set_write_mode(0);
}

// The limits index the column tables in restore_columns, so for that use the values must lie on
// the screen.
void x_extent(int16_t n, const int16_t* xs) {
    poly_min_x = poly_max_x = xs[0];
    for (int16_t i = 1; i < n; ++i) {
        if (xs[i] < poly_min_x) poly_min_x = xs[i];
        if (xs[i] > poly_max_x) poly_max_x = xs[i];
    }
}
