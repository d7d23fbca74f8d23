// Textured convex polygons drawn column by column, and the column tools of the repair pass.
#pragma once
#include <cstdint>

// Byte tables of rows per screen column, chosen by the caller. Entry -1 must exist: the
// textured edge walker writes it for edges that leave the screen on the left.
extern uint8_t* active_column_top;
extern uint8_t* active_column_bottom;
// Rows of 256 bytes; texel (u, v) is byte 256 v + u. Also read by the shaded texture filler.
extern const uint8_t* active_texture;
// 0: textured_column_polygon draws with texture_column_routine_dual, which stores every texel
// in the page and again 32,000 bytes further (the page's saved layer); otherwise with
// texture_column_routine (page only).
extern uint8_t column_store_mode;
// Built by the scenes (build_column_routine): 3,202 and 4,202 bytes.
extern uint8_t* texture_column_routine;
extern uint8_t* texture_column_routine_dual;

// One edge into the active row tables and the u, v tables (column_top_attr[0..1] for an edge
// running left to right, column_bottom_attr[0..1] for one running right to left). Corners
// are screen points with whole-texel texture coordinates; clips at columns -1 and 319.
void textured_column_edge(int16_t xa, int16_t ya, int16_t xb, int16_t yb, int16_t ua, int16_t va,
                          int16_t ub, int16_t vb);

// n corners clockwise on the screen (y downwards); page = display-memory offset of the page.
void textured_column_polygon(int16_t n, const int16_t* xs, const int16_t* ys, const int16_t* us,
                             const int16_t* vs, uint16_t page);

// The rows of the segment into active_column_top if x1 <= x2 as passed, else into
// active_column_bottom; clipped to columns 0..319.
void column_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// For poly_min_x < x <= poly_max_x copies rows top .. bottom - 1 of each column (between the
// active tables) from the saved layer at page + 32,000 back into the page, by latched copies.
void restore_columns(uint16_t page);

// poly_min_x and poly_max_x = the smallest and largest of n values; no clipping.
void x_extent(int16_t n, const int16_t* xs);
