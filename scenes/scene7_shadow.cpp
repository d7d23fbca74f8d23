#include "core/state.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "render/polygon.h"
#include "render/row_spans.h"
#include "scenes/scene7_shadowed_solids.h"

namespace {

// Reads the byte (loading the latches) and writes 0 through the bit mask: only bit 5 of the
// planes the Map Mask enables takes the 0, every other bit comes back from the latches.
void darken_byte(uint16_t offset) {
    (void)video_read(offset);
    video_write(offset, 0);
}

}  // namespace

void scene7_shadow_polygon(int16_t n, const int16_t* xs, const int16_t* ys, uint16_t page) {
    poly_min_x = poly_max_x = xs[0];
    poly_min_y = poly_max_y = ys[0];
    for (int16_t i = 1; i < n; ++i) {
        if (xs[i] < poly_min_x) poly_min_x = xs[i];
        if (xs[i] > poly_max_x) poly_max_x = xs[i];
        if (ys[i] < poly_min_y) poly_min_y = ys[i];
        if (ys[i] > poly_max_y) poly_max_y = ys[i];
    }
    if (poly_min_y < 0) {
        if (poly_max_y < 0) return;
        poly_min_y = 0;
    }
    if (poly_max_y > 199) {
        if (poly_min_y > 199) return;
        poly_max_y = 199;
    }
    // No horizontal rejection: a shadow wholly beside the screen clamps to an edge column and
    // its spans come out empty.
    if (poly_max_x > 319) poly_max_x = 319;
    if (poly_min_x < 0) poly_min_x = 0;
    // Signed comparisons, as polygon_bounds makes them, so an unclipped column never widens
    // the rectangle past the screen.
    if (poly_min_y < dirty_top) dirty_top = uint8_t(poly_min_y);
    if (poly_max_y > dirty_bottom) dirty_bottom = uint8_t(poly_max_y);
    if (poly_min_x < int16_t(dirty_left)) dirty_left = uint16_t(poly_min_x);
    if (poly_max_x > int16_t(dirty_right)) dirty_right = uint16_t(poly_max_x);

    for (int16_t i = 1; i < n; ++i) row_edge(xs[i - 1], ys[i - 1], xs[i], ys[i]);
    row_edge(xs[n - 1], ys[n - 1], xs[0], ys[0]);

    port_out8(kGraphicsIndex, kGcBitMask);
    port_out8(kGraphicsData, 0x20);
    port_out8(kSequencerIndex, kSeqMapMask);
    for (int16_t y = poly_max_y; y > poly_min_y; --y) {  // the box's top row is not darkened
        int16_t left = active_row_left[y], right = active_row_right[y];
        if (left < 0) left = 0;
        if (right > 319) right = 319;
        if (right <= left) continue;
        // Pixels left .. right - 1, with the planes chosen as the span filler chooses them.
        const uint16_t row = uint16_t(page + 80 * y);
        const int16_t first = int16_t(left >> 2), last = int16_t(right >> 2);
        const int lp = left & 3, rp = right & 3;
        if (first == last) {
            port_out8(kSequencerData, uint8_t(0x10 + (1 << rp) - (1 << lp)));
            darken_byte(uint16_t(row + first));
            continue;
        }
        port_out8(kSequencerData, uint8_t(0x10 - (1 << lp)));
        darken_byte(uint16_t(row + first));
        if (last - first - 1 > 0) {
            port_out8(kSequencerData, 0x0F);
            for (int16_t b = int16_t(first + 1); b < last; ++b) darken_byte(uint16_t(row + b));
        }
        if (rp != 0) {
            port_out8(kSequencerData, uint8_t((1 << rp) - 1));
            darken_byte(uint16_t(row + last));
        }
    }
    port_out8(kGraphicsIndex, kGcBitMask);
    port_out8(kGraphicsData, 0xFF);
}
