// Flat convex polygons filled row by row: each edge's x per row into a left or a right table
// chosen by the caller, then every row's span between the two, four pixels a byte where the
// span covers whole bytes.
#pragma once
#include <cstdint>

// Tables of 200 signed words, entry y = the x where the left (right) edge crosses row y.
extern int16_t* active_row_left;
extern int16_t* active_row_right;

// The edge's x for each of its rows, clipped to rows 0..199, into active_row_right when
// y1 <= y2, else into active_row_left; x is not clipped.
void row_edge(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Walks rows poly_max_y down to poly_min_y + 1, pixels max(0, left) .. min(319, right) - 1:
// sets the Map Mask for each byte's pixels and hands store the bytes under one mask as a run
// (offset, value, count), in order.
using RowSpanStore = void (*)(uint16_t offset, uint8_t value, uint32_t count);
void walk_row_spans(uint16_t page, uint8_t value, RowSpanStore store);

// The spans in one colour.
void fill_row_spans(uint8_t colour, uint16_t page);

// polygon_bounds, row_edge for every edge (corners clockwise on the screen), then the spans.
void fill_flat_polygon(int16_t n, const int16_t* xs, const int16_t* ys, uint8_t colour,
                       uint16_t page);

// poly_min_y and poly_max_y = the smallest and largest of n values; no clipping.
void y_extent(int16_t n, const int16_t* ys);
