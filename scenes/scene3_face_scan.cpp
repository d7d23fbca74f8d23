#include <utility>

#include "display/vga.h"
#include "pc/pc.h"
#include "render/fixed.h"
#include "scenes/scene3_rippling_house.h"

int16_t scene3_span_left[kScene3Rows];
int16_t scene3_span_right[kScene3Rows];
uint16_t scene3_edge_colour_left[kScene3Rows];
uint16_t scene3_edge_colour_right[kScene3Rows];

namespace {

// Rows below the tables are dropped: they are below the screen and never filled.
bool row_in_tables(int16_t y) { return uint16_t(y) < uint16_t(kScene3Rows); }

void record(int16_t x, int16_t y) {
    if (!row_in_tables(y)) return;
    if (scene3_span_right[y] == kScene3SpanEmpty) {
        scene3_span_left[y] = scene3_span_right[y] = x;
        return;
    }
    if (x < scene3_span_left[y]) scene3_span_left[y] = x;
    if (x > scene3_span_right[y]) scene3_span_right[y] = x;
}

}  // namespace

void scene3_scan_edge(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t phase_a,
                      uint16_t phase_b) {
    bool upward = false;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        upward = true;
    }
    int16_t dy = int16_t(y2 - y1), dx = int16_t(x2 - x1);
    if (y1 < 0) {
        if (y2 < 0) return;
        x1 = int16_t(x1 - div16(mul16(dx, y1), dy));
        y1 = 0;
        dy = y2;
        dx = int16_t(x2 - x1);
    }

    // Upward edges are the left sides of a clockwise face, downward ones the right sides.
    const uint16_t base = scene3_face_colour_base[scene3_face];
    for (int16_t y = y1; y <= y2 && row_in_tables(y); ++y) {
        if (upward) scene3_edge_colour_left[y] = uint16_t(scene3_wave_a[phase_a + y] + base);
        else scene3_edge_colour_right[y] = uint16_t(scene3_wave_b[phase_b + y] + base);
    }

    int16_t s = 1;
    if (dx <= 0) {
        s = -1;
        dx = int16_t(-dx);
    }
    int16_t x = x1, row = y1;
    if (dx > dy) {
        // Shallow: each row gets the x where the edge enters it; the last row its end point.
        const int16_t last = int16_t(y1 + dy);
        record(x1, y1);
        record(int16_t(x1 + s * dx), last);
        int16_t e = int16_t(2 * dy - dx);
        for (int16_t i = 0; i < dx; ++i) {
            if (e >= 0) {
                ++row;
                x = int16_t(x + s);
                if (row != last) record(x, row);
                e = int16_t(e + 2 * dy - 2 * dx);
            } else {
                e = int16_t(e + 2 * dy);
                x = int16_t(x + s);
            }
        }
        return;
    }
    record(x1, y1);
    int16_t e = int16_t(2 * dx - dy);
    for (int16_t i = 0; i < dy; ++i) {
        if (e >= 0) {
            x = int16_t(x + s);
            e = int16_t(e + 2 * dx - 2 * dy);
        } else {
            e = int16_t(e + 2 * dx);
        }
        ++row;
        record(x, row);
    }
}

void scene3_fill_face(uint16_t phase_a, uint16_t phase_b, uint16_t page) {
    const uint8_t* v = scene3_faces[scene3_face];
    int16_t px[4], py[4];
    for (int i = 0; i < 4; ++i) px[i] = scene3_sx[v[i]], py[i] = scene3_sy[v[i]];
    int16_t ymin = py[0], ymax = py[0], xmin = px[0], xmax = px[0];
    for (int i = 1; i < 4; ++i) {
        if (py[i] < ymin) ymin = py[i];
        if (py[i] > ymax) ymax = py[i];
        if (px[i] < xmin) xmin = px[i];
        if (px[i] > xmax) xmax = px[i];
    }
    if (ymax > kScene3Rows - 1) ymax = kScene3Rows - 1;
    if (ymin < 0) ymin = 0;

    scene3_scan_edge(px[0], py[0], px[1], py[1], phase_a, phase_b);
    scene3_scan_edge(px[1], py[1], px[2], py[2], phase_a, phase_b);
    scene3_scan_edge(px[3], py[3], px[0], py[0], phase_a, phase_b);
    if (v[2] != v[3]) scene3_scan_edge(px[2], py[2], px[3], py[3], phase_a, phase_b);

    // A face no wider than one column has only one-pixel rows, which are never drawn; leaving
    // it out here also keeps the colour step from dividing by zero.
    const int32_t width = int32_t(xmax) - xmin;
    port_out8(kSequencerIndex, kSeqMapMask);
    for (int16_t y = ymin; y <= ymax && width != 0; ++y) {
        if ((y & 15) > scene3_reveal_level) continue;
        const int16_t left = scene3_span_left[y], right = scene3_span_right[y];
        if (right == left) continue;
        uint16_t cl = scene3_edge_colour_left[y], cr = scene3_edge_colour_right[y];
        if (cr < cl) {
            std::swap(cl, cr);
            scene3_edge_colour_left[y] = cl;
            scene3_edge_colour_right[y] = cr;
        }
        // 16.16 colour step per pixel over the face's whole width.
        const int32_t delta = div32(mul32(int32_t(uint16_t(cr - cl)), 65536), width);
        const uint8_t start = uint8_t(cl + (mul32(int32_t(left) - xmin, delta) >> 16));
        // 8.16 colour: the byte above the fraction wraps as the processor's add with carry does.
        uint32_t colour = uint32_t(start) << 16;
        // The plane bit sits in both nibbles; rotating it out of the top carries to the next
        // byte and brings it back as 11h.
        uint8_t mask = uint8_t(0x11 << (left & 3));
        uint16_t offset = uint16_t(page + kBytesPerRow * y + (left >> 2));
        for (int16_t x = left; x <= right; ++x) {
            port_out8(kSequencerData, mask);
            video_write(offset, uint8_t(colour >> 16));
            colour += uint32_t(delta);
            const bool carry = (mask & 0x80) != 0;
            mask = uint8_t((mask << 1) | (carry ? 1 : 0));
            if (carry) ++offset;
        }
    }
    for (int16_t y = ymin; y <= ymax; ++y) scene3_span_right[y] = kScene3SpanEmpty;
}
