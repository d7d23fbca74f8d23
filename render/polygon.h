// What the polygon fillers share: the clipped bounding box of the last polygon, the frame's
// dirty rectangles, the per-column edge tables and the rule by which an edge fills them.
#pragma once
#include <cstdint>

// Bounding box of the last polygon, clipped to the screen by polygon_bounds.
extern int16_t poly_min_x, poly_max_x, poly_min_y, poly_max_y;

// Union of the boxes drawn this frame; empty is left 319, right 0, top 199, bottom 0.
extern uint8_t dirty_top, dirty_bottom;
extern uint16_t dirty_left, dirty_right;
// The same one frame older.
extern uint8_t prev_dirty_top, prev_dirty_bottom;
extern uint16_t prev_dirty_left, prev_dirty_right;
// What to erase on the page drawn next: rows erase_top .. erase_end - 1, byte columns
// erase_left .. erase_right (four pixels each).
extern uint8_t erase_top, erase_end;
extern uint16_t erase_left, erase_right;

// 0 when the polygon may be visible, -1 when it lies entirely off screen. Sets and clips the
// box and widens the dirty rectangle (a rejected polygon leaves it unchanged).
int16_t polygon_bounds(int16_t n, const int16_t* sx, const int16_t* sy);

// Top of every frame of the scenes that draw three pages in rotation: the dirty rectangle
// becomes the previous one, the previous one the erase rectangle, and a new frame starts empty.
void dirty_rectangle_bookkeeping();

// Column edge tables, indexed by screen column 0..319; entry -1 exists as well, for the
// walkers that clip at column -1. Valid only between a polygon's edge walk and its columns.
constexpr int kColumnTableEntries = 321;
extern uint8_t* const column_top_y;
extern uint8_t* const column_bottom_y;
extern uint8_t* const column_top_u;
extern uint8_t* const column_top_v;
extern uint8_t* const column_top_shade;
extern uint8_t* const column_bottom_u;
extern uint8_t* const column_bottom_v;
extern uint8_t* const column_bottom_shade;
// Three word tables per boundary: the squares filler keeps X, Y, Z' in them, the textured
// column renderer u and v (unsigned 8.8) in the first two.
extern int16_t* const column_top_attr[3];
extern int16_t* const column_bottom_attr[3];

// Rows of one edge: for x = x0..x1 (x1 > x0) stores the low byte of y into table[x], y
// starting at y0 and stepping by (y1 - y0) / (x1 - x0) in 16.16 fixed point with a 16-bit
// fraction accumulator; the truncated fraction step can leave the last entry short of y1.
void walk_column_rows(uint8_t* table, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
