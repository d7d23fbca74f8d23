#include "core/state.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "render/polygon.h"
#include "render/row_spans.h"
#include "scenes/scene7_shadowed_solids.h"

namespace {

constexpr uint8_t kShadowBit = 0x20;  // the colour bit a shadow clears
constexpr uint8_t kAllBits = 0xFF;

// Reads each byte (loading the latches) and writes 0 through the bit mask: only bit 5 of the
// planes the Map Mask enables takes the 0, every other bit comes back from the latches.
void darken_bytes(uint16_t offset, uint8_t zero, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        (void)video_read(uint16_t(offset + i));
        video_write(uint16_t(offset + i), zero);
    }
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

    // Pixels left .. right - 1 of each row, with the planes chosen as the span filler chooses
    // them; only bit 5 passes the Bit Mask.
    port_out8(kGraphicsIndex, kGcBitMask);
    port_out8(kGraphicsData, kShadowBit);
    walk_row_spans(page, 0, darken_bytes);
    port_out8(kGraphicsIndex, kGcBitMask);
    port_out8(kGraphicsData, kAllBits);
}
