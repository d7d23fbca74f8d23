#include <utility>

#include "render/polygon.h"
#include "render/row_spans.h"
#include "scenes/scene5_flying_ring.h"

void scene5_row_edge(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    bool reversed = false;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        reversed = true;
    }
    // Near the camera the points lie thousands of rows off screen: the clipping products and
    // differences are formed in 32 bits. The clipped x lies between the ends, so it fits a word.
    if (y1 < 0) {
        if (y2 < 0) return;
        x1 = int16_t(x2 - (int32_t(x2) - x1) * y2 / (int32_t(y2) - y1));
        y1 = 0;
    }
    if (y2 > 199) {
        if (y1 > 199) return;
        x2 = int16_t(x1 - (int32_t(x2) - x1) * (int32_t(y1) - 199) / (int32_t(y2) - y1));
        y2 = 199;
    }
    // A horizontal edge would only overwrite the ends its neighbours store on that row.
    if (y1 == y2) return;
    int16_t* table = reversed ? scene5_row_left : scene5_row_right;
    table[y2] = x2;
    const uint16_t h = uint16_t(y2 - y1);
    const uint16_t d = uint16_t(x2 >= x1 ? int32_t(x2) - x1 : int32_t(x1) - x2);
    const uint16_t whole = uint16_t(d / h);
    const uint16_t fraction = uint16_t((uint32_t(d % h) << 16) / h);
    uint16_t accumulator = 0;
    int16_t x = x1;
    for (int16_t y = y1; y < y2; ++y) {
        table[y] = x;
        const uint32_t sum = uint32_t(accumulator) + fraction;
        accumulator = uint16_t(sum);  // the carry out of the 16-bit fraction moves x one more
        const uint16_t step = uint16_t(whole + (sum >> 16));
        x = int16_t(x2 >= x1 ? x + step : x - step);
    }
}

void scene5_fill_face(const int16_t* xs, const int16_t* ys, uint8_t colour, uint16_t page) {
    int16_t top = ys[0], bottom = ys[0];
    for (int k = 1; k < 4; ++k) {
        if (ys[k] < top) top = ys[k];
        if (ys[k] > bottom) bottom = ys[k];
    }
    if (top < 0) {
        if (bottom < 0) return;
        top = 0;
    }
    if (bottom > 199) {
        if (top > 199) return;
        bottom = 199;
    }
    scene5_row_edge(xs[0], ys[0], xs[1], ys[1]);
    scene5_row_edge(xs[1], ys[1], xs[2], ys[2]);
    scene5_row_edge(xs[2], ys[2], xs[3], ys[3]);
    scene5_row_edge(xs[3], ys[3], xs[0], ys[0]);
    // The spans exactly as the shared row filler draws them, over this face's own rows.
    active_row_left = scene5_row_left;
    active_row_right = scene5_row_right;
    poly_min_y = top;
    poly_max_y = bottom;
    fill_row_spans(colour, page);
}
