// Fixed-point 3D: rotation matrices at scale 32767 (Q15) and 127, the vertex transform, the
// perspective projection onto the 320 x 200 screen and the face tests of the 3D scenes.
// Camera space: X right, Y up, Z away from the viewer; the eye is at the origin.
#pragma once
#include <cstdint>

struct Vec16 {
    int16_t x = 0, y = 0, z = 0;
};

struct Vec32 {
    int32_t x = 0, y = 0, z = 0;
};

// Nine Q15 words, row-major: row 0 gives camera X, row 1 camera Y, row 2 camera Z.
// Rz(a3) * Rx(a2) * Ry(a1); table is the sine table (cosine = table[a + 90]).
void build_rotation_matrix(int16_t* out, const int16_t* table, uint16_t a1, uint16_t a2,
                           uint16_t a3);

// The same composition from the tables of amplitude 127, with 16-bit products and >> 7.
void build_rotation_matrix_127(int16_t* out, const int16_t* sine, const int16_t* cosine, uint16_t a,
                               uint16_t b, uint16_t c);

// One row of a Q15 matrix applied to (x, y, z): the 32-bit sum of three 32-bit products,
// shifted right arithmetically by 15, low 16 bits.
int16_t rotate_q15(const int16_t* row, int16_t x, int16_t y, int16_t z);

// Camera point of a vertex: each row's rotation plus the translation, added in 16 bits.
Vec16 transform_vertex(const int16_t* matrix, Vec16 vertex, Vec16 translation);

// Screen column and row of a camera point at depth d (Z itself, or Z plus an eye distance):
// sx = (scale X) / d + 160 and sy = 100 - (scale Y) / d, 32-bit products, quotients truncated
// towards zero and taken to 16 bits.
constexpr int16_t kScreenCentreX = 160;
constexpr int16_t kScreenCentreY = 100;
int16_t project_x(int16_t x, int32_t depth, int16_t scale);
int16_t project_y(int16_t y, int32_t depth, int16_t scale);
// The scale most scenes use: 480 across, 400 down.
constexpr int16_t kProjectionScaleX = 480;
constexpr int16_t kProjectionScaleY = 400;
int16_t project_sx(int16_t x, int16_t depth);
int16_t project_sy(int16_t y, int16_t depth);

// Arithmetic halving of each coordinate (the scenes that halve their points before a test).
Vec16 halve_point(Vec16 p);

// Face normal from the first three camera points of a face, e1 = P1 - P0, e2 = P2 - P0:
// N = (e1y e2z - e1z e2y, e1z e2x - e1x e2z, e1x e2y - e1y e2x).
// face_normal_16: 16-bit edges, 16-bit products and differences, each component shifted
// right arithmetically by shift in 16 bits and then widened with its sign.
Vec32 face_normal_16(Vec16 p0, Vec16 p1, Vec16 p2, int shift);
// face_normal_32: 32-bit edges and products, each component shifted arithmetically by shift.
Vec32 face_normal_32(Vec16 p0, Vec16 p1, Vec16 p2, int shift);

// The eye's side of the face's plane: -P0x Nx - P0y Ny - (P0z + eye_distance) Nz in 32 bits
// (wrapping). A face is drawn only when this is strictly greater than 0.
int32_t face_test(Vec16 p0, Vec32 n, int16_t eye_distance);
