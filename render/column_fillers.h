// The column fillers of the distance-lit ring and of the pyramid and bouncing solid: a
// shaded texture filler, a shade filler and a squares filler. Each calls polygon_bounds,
// walks the edges with its own walker into the column tables, then draws the columns from
// poly_max_x down to poly_min_x + 1 (column poly_min_x is never drawn) with its generated
// routine, and leaves the Map Mask on the last column's plane. Rows must lie within 0..199.
#pragma once
#include <cstdint>

// Routines the scenes build at set-up (build_column_routine) and free at the end:
// shaded texture span 5,600 bytes, shade span 1,400, squares span 7,202.
extern uint8_t* shaded_texture_column_routine;
extern uint8_t* shade_column_routine;
extern uint8_t* squares_column_routine;

// 512 words, entry i = (10 (i - 256)^2) div 15, addressed by the squares routine from 0.
extern uint16_t* squares_table;
void build_squares_table(uint16_t* table);

// Texture of the shaded texture filler: rows of 256 bytes, texel (u, v) at v 256 + u. The
// filler reads active_texture (render/textured_columns.h).

// Shade 0..127 per corner, u and v 0..255; the colour is texel + shade div 4.
void fill_shaded_texture_polygon(int16_t n, const int16_t* sx, const int16_t* sy,
                                 const int16_t* shade, const int16_t* u, const int16_t* v,
                                 uint16_t page);
// Shade 0..127 per corner; the colour is shade div 2.
void fill_shade_polygon(int16_t n, const int16_t* sx, const int16_t* sy, const int16_t* shade,
                        uint16_t page);
// Four corners with camera X, Y and depth Z' (each -511..511); the colour is about
// (X^2 + Y^2 + Z'^2) / 1536. The edges are 0-1, 1-2, 2-3, 3-0 whatever n is.
void fill_squares_polygon(int16_t n, const int16_t* sx, const int16_t* sy, const int16_t* x,
                          const int16_t* y, const int16_t* z, uint16_t page);

// The walkers on their own, for one edge from corner A to corner B.
void shaded_texture_walk_edge(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t u_a,
                              int16_t v_a, int16_t shade_a, int16_t u_b, int16_t v_b,
                              int16_t shade_b);
void shade_walk_edge(int16_t x0, int16_t y0, int16_t shade0, int16_t x1, int16_t y1,
                     int16_t shade1);
void squares_walk_edge(int16_t x0, int16_t y0, const int16_t* values0, int16_t x1, int16_t y1,
                       const int16_t* values1);
