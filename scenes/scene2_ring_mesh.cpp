/*
 * Builds a ring of quadrilaterals once, then turns, projects and draws it on request, with the
 * fill based on distances from a fixed point. scene2_allocate must come first: it makes the mesh,
 * the work arrays, the squares table and the column routine, all held in globals.
 * scene2_transform_ring then leaves camera and screen points in the work arrays, and
 * scene2_draw_faces reads them, so the two run in that order for a frame. scene2_release ends the
 * use of both.
 */
#include "core/tables.h"
#include "pc/pc.h"
#include "render/column_fillers.h"
#include "render/column_routine.h"
#include "render/transform.h"
#include "scenes/kit.h"
#include "scenes/scene2_lit_ring.h"

int16_t* scene2_vertices;
uint16_t* scene2_faces;
int16_t* scene2_camera_x;
int16_t* scene2_camera_y;
int16_t* scene2_camera_z;
int16_t* scene2_screen_x;
int16_t* scene2_screen_y;

namespace {

FarPtr vertex_block, face_block, camera_x_block, camera_y_block, camera_z_block, screen_x_block,
    screen_y_block, squares_block, routine_block;

// Takes a count of words, not bytes: 800 words ask for 1,600 bytes. The block is kept because
// dos_free needs it later.
int16_t* alloc_words(FarPtr& block, uint16_t words) {
    block = dos_alloc(uint32_t(words) * 2);
    return reinterpret_cast<int16_t*>(far_address(block));
}

// This numbering must stay the one build_ring_faces assumes, or the faces join the wrong points.
uint16_t vertex_index(int k, int p) {
    return uint16_t(kScene2Slots * (k % kScene2Slices) + p % kScene2Slots);
}

}  // namespace

// The points span 279 to 81 degrees through 0, an arc bulging away from the axis; the edge from
// the last back to the first forms the inner wall.
void scene2_build_profile(int16_t* r, int16_t* h) {
    for (int j = 0; j < kScene2Slots; ++j) {
        const int theta = (279 + 18 * j) % 360;
        // The two points that close the cross-section at the inner wall take half the radius.
        const int r_shift = (j == 0 || j == 9) ? 10 : 9;
        const int h_shift = j == 0 ? 10 : 9;
        // Shifted by one: j = 0 fills slot 1 and j = 9 wraps to slot 0, so the inner wall lies
        // between slots 0 and 1.
        const int slot = (j + 1) % kScene2Slots;
        r[slot] = int16_t(64 + (cosine_table[theta] >> r_shift));
        h[slot] = int16_t(sine_table[theta] >> h_shift);
    }
    // Scaled by 32767 / 32768: every radius loses one unit.
    for (int p = 0; p < kScene2Slots; ++p) r[p] = int16_t((int32_t(32767) * r[p]) >> 15);
}

void scene2_build_ring() {
    int16_t r[kScene2Slots], h[kScene2Slots];
    scene2_build_profile(r, h);
    for (int k = 0; k < kScene2Slices; ++k) {
        for (int p = 0; p < kScene2Slots; ++p) {
            int16_t* v = scene2_vertices + 3 * vertex_index(k, p);
            // Angle 0 takes the radius as it is; a product with a 16-bit cosine just below 1 would
            // cost it another unit.
            if (k == 0) {
                v[0] = r[p];
                v[2] = 0;
            } else {
                v[0] = int16_t((int32_t(cosine_table[18 * k]) * r[p]) >> 15);
                v[2] = int16_t((int32_t(sine_table[18 * k]) * r[p]) >> 15);
            }
            v[1] = h[p];
        }
    }
    build_ring_faces(scene2_faces, kScene2Slots, kScene2Slices);
}

void scene2_allocate() {
    scene2_vertices = alloc_words(vertex_block, 3 * kScene2Vertices);
    scene2_faces = reinterpret_cast<uint16_t*>(alloc_words(face_block, 4 * kScene2Faces));
    // Writes through the two pointers just set, so it cannot move above them.
    scene2_build_ring();
    routine_block = dos_alloc(column_routine_size(ColumnTemplate::SquaresSpan));
    squares_column_routine = far_address(routine_block);
    build_column_routine(squares_column_routine, ColumnTemplate::SquaresSpan);
    // Its own block, so that the routine addresses the table from offset 0.
    squares_table = reinterpret_cast<uint16_t*>(alloc_words(squares_block, 512));
    build_squares_table(squares_table);
    scene2_camera_x = alloc_words(camera_x_block, kScene2Vertices);
    scene2_camera_y = alloc_words(camera_y_block, kScene2Vertices);
    scene2_camera_z = alloc_words(camera_z_block, kScene2Vertices);
    scene2_screen_x = alloc_words(screen_x_block, kScene2Vertices);
    scene2_screen_y = alloc_words(screen_y_block, kScene2Vertices);
}

void scene2_release() {
    // Reverse order of allocation.
    FarPtr* const blocks[] = {&screen_y_block, &screen_x_block, &camera_z_block,
                              &camera_y_block, &camera_x_block, &squares_block,
                              &routine_block,  &face_block,     &vertex_block};
    for (FarPtr* block : blocks) {
        dos_free(*block);
        *block = FarPtr{};
    }
    scene2_vertices = scene2_camera_x = scene2_camera_y = scene2_camera_z = nullptr;
    scene2_screen_x = scene2_screen_y = nullptr;
    scene2_faces = nullptr;
    squares_table = nullptr;
    squares_column_routine = nullptr;
}

// Moves 3 units a tick: -300 at t = 0, -3 at t = 99, 0 from t = 100 on.
int16_t scene2_translation_x(uint16_t t) { return t < 101 ? int16_t(3 * t - 300) : int16_t(0); }

void scene2_transform_ring(int16_t tx, uint16_t a1, uint16_t a2, uint16_t a3) {
    int16_t m[9];
    build_rotation_matrix(m, sine_table, a1, a2, a3);
    const Vec16 translation{tx, 0, kScene2Depth};
    for (int i = 0; i < kScene2Vertices; ++i) {
        const int16_t* v = scene2_vertices + 3 * i;
        const Vec16 c = transform_vertex(m, Vec16{v[0], v[1], v[2]}, translation);
        scene2_camera_x[i] = c.x;
        scene2_camera_y[i] = c.y;
        scene2_camera_z[i] = c.z;
        scene2_screen_x[i] = project_sx(c.x, c.z);
        scene2_screen_y[i] = project_sy(c.y, c.z);
    }
}

void scene2_draw_faces(uint16_t page) {
    for (int f = 0; f < kScene2Faces; ++f) {
        const uint16_t* corners = scene2_faces + 4 * f;
        Vec16 p[3];
        // Three corners settle the face test; the fourth is read only for faces that pass.
        for (int i = 0; i < 3; ++i)
            p[i] = Vec16{scene2_camera_x[corners[i]], scene2_camera_y[corners[i]],
                         scene2_camera_z[corners[i]]};
        // The normal from 16-bit products keeps only their low words.
        if (face_test(p[0], face_normal_16(p[0], p[1], p[2], 0), 0) <= 0) continue;
        int16_t sx[4], sy[4], x[4], y[4], z[4];
        for (int i = 0; i < 4; ++i) {
            const uint16_t v = corners[i];
            sx[i] = scene2_screen_x[v];
            sy[i] = scene2_screen_y[v];
            x[i] = scene2_camera_x[v];
            // x and y stay unshifted, so the glowing point is fixed at camera (0, 0, 379) while
            // the ring flies in: a corner at depth 600 gets z = 221.
            y[i] = scene2_camera_y[v];
            // Depth measured from the glowing point in front of the ring's centre.
            z[i] = int16_t(scene2_camera_z[v] - kScene2Depth + kScene2GlowDepth);
        }
        fill_squares_polygon(4, sx, sy, x, y, z, page);
    }
}
