#include "scenes/scene5_flying_ring.h"

#include "core/state.h"
#include "core/tables.h"
#include "display/palette.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "render/fixed.h"
#include "render/light.h"
#include "render/row_spans.h"
#include "render/transform.h"
#include "scenes/kit.h"
#include "scenes/scenes.h"

int16_t scene5_angle_a = 0, scene5_angle_b = 90, scene5_angle_c = 0;
int16_t scene5_distance = 70;

uint16_t* scene5_ring_faces;
int16_t* scene5_row_left;
int16_t* scene5_row_right;

int16_t scene5_camera_x[kRingVertices], scene5_camera_y[kRingVertices],
    scene5_camera_z[kRingVertices];
int16_t scene5_screen_x[kRingVertices], scene5_screen_y[kRingVertices];

namespace {

int16_t* scene5_ring_vertices;
constexpr int16_t kStartDistance = 70;
constexpr int16_t kLightOffsetX = -915;  // the point lit is the ring's centre moved left and up
constexpr int16_t kLightOffsetY = 150;

FarPtr left_block, right_block, vertex_block, face_block;
int16_t current_depth;  // scene5_distance as the last transform read it
// The page being drawn. The first is drawn without clearing: the scene before leaves it black.
uint16_t drawn_page = 0;

// Angles run 0..360: 360 itself is a valid table index and stays.
int16_t wrap_angle(int16_t angle) {
    if (angle < 0) return int16_t(angle + 360);
    if (angle > 360) return int16_t(angle - 360);
    return angle;
}

// One matrix row applied to a vertex: 16-bit products and sums (they wrap, but the ring is
// small enough that the total always fits), then an arithmetic shift by 7.
int16_t rotate_127(const int16_t* row, int16_t x, int16_t y, int16_t z) {
    const uint16_t sum = uint16_t(uint16_t(mul16(x, row[0])) + uint16_t(mul16(y, row[1])) +
                                  uint16_t(mul16(z, row[2])));
    return int16_t(int16_t(sum) >> 7);
}

}  // namespace

void scene5_build_ring_profile(int16_t* out) {
    for (int j = 0; j < kRingSlots; ++j) {
        const int theta = (270 + 18 * j) % 360;
        int16_t* point = out + 3 * ((j + 1) % kRingSlots);
        point[0] = int16_t((cosine_table[theta] >> 9) + 64);
        point[1] = int16_t(sine_table[theta] >> 9);
        point[2] = 0;
    }
}

void scene5_build_ring_vertices(int16_t* out) {
    scene5_build_ring_profile(out);
    for (int i = 0; i < kRingSlots; ++i) {
        for (int s = 0; s < kRingSegments; ++s) {
            // Segment 0 is written over the profile point, so every later segment revolves
            // the radius 32766 r / 32768, one unit less than the profile's.
            const int16_t r = out[3 * i];
            const int16_t y = out[3 * i + 1];
            int16_t* v = out + 3 * (kRingSlots * s + i);
            v[0] = int16_t(mul32(cosine_table[18 * s], r) >> 15);
            v[1] = y;
            v[2] = int16_t(mul32(sine_table[18 * s], r) >> 15);
        }
    }
}

void scene5_set_up() {
    drawn_page = 0;
    left_block = dos_alloc(kRingRows * sizeof(int16_t));
    right_block = dos_alloc(kRingRows * sizeof(int16_t));
    vertex_block = dos_alloc(kRingVertices * 3 * sizeof(int16_t));
    face_block = dos_alloc(kRingFaces * 4 * sizeof(uint16_t));
    scene5_row_left = reinterpret_cast<int16_t*>(far_address(left_block));
    scene5_row_right = reinterpret_cast<int16_t*>(far_address(right_block));
    scene5_ring_vertices = reinterpret_cast<int16_t*>(far_address(vertex_block));
    scene5_ring_faces = reinterpret_cast<uint16_t*>(far_address(face_block));
    active_row_left = scene5_row_left;
    active_row_right = scene5_row_right;

    scene5_build_ring_vertices(scene5_ring_vertices);
    build_ring_faces(scene5_ring_faces, kRingSlots, kRingSegments);

    // The motion starts from its first values each time the scene is played.
    scene5_angle_a = 0;
    scene5_angle_b = 90;
    scene5_angle_c = 0;
    scene5_distance = kStartDistance;
    frame_clock = 0;
    scene_hook = scene5_hook;

    // The purple ramp, from (10, 10, 11) up to (35, 10, 60).
    for (int p = 1; p <= 50; ++p)
        set_dac_entry(uint8_t(kRingFirstColour - 1 + p), uint8_t(p / 2 + 10), 10, uint8_t(p + 10));
}

void scene5_transform() {
    const int16_t tz = scene5_distance;
    int16_t m[9];
    build_rotation_matrix_127(m, sine_table_127, cosine_table_127, uint16_t(scene5_angle_a),
                              uint16_t(scene5_angle_b), uint16_t(scene5_angle_c));
    current_depth = tz;
    for (int k = 0; k < kRingVertices; ++k) {
        const int16_t x = scene5_ring_vertices[3 * k], y = scene5_ring_vertices[3 * k + 1],
                      z = scene5_ring_vertices[3 * k + 2];
        const int16_t cx = rotate_127(m + 0, x, y, z);
        const int16_t cy = rotate_127(m + 3, x, y, z);
        const int16_t cz = int16_t(rotate_127(m + 6, x, y, z) + tz);
        scene5_camera_x[k] = cx;
        scene5_camera_y[k] = cy;
        scene5_camera_z[k] = cz;
        // With this motion Z is at least 6, so the divisor is at least 1.
        const int16_t depth = int16_t(cz >> 2);
        scene5_screen_x[k] = int16_t(div16(mul16(cx, 144), depth) + 160);
        scene5_screen_y[k] = int16_t(100 - div16(mul16(cy, 120), depth));
    }
}

void scene5_draw_faces(uint16_t page) {
    const int16_t tz = current_depth;
    for (int f = 0; f < kRingFaces; ++f) {
        const uint16_t* face = scene5_ring_faces + 4 * f;
        auto point = [](uint16_t v) {
            return Vec16{scene5_camera_x[v], scene5_camera_y[v], scene5_camera_z[v]};
        };
        const Vec16 v0 = point(face[0]);
        const Vec32 n = face_normal_16(v0, point(face[1]), point(face[2]), 0);
        if (face_test(v0, n, 0) <= 0) continue;
        const int16_t intensity = light_intensity(kLightOffsetX, kLightOffsetY, tz, mul32(8, n.x),
                                                  mul32(8, n.y), mul32(8, n.z));
        int16_t xs[4], ys[4];
        for (int k = 0; k < 4; ++k) {
            xs[k] = scene5_screen_x[face[k]];
            ys[k] = scene5_screen_y[face[k]];
        }
        scene5_fill_face(xs, ys, uint8_t(intensity + kRingFirstColour), page);
    }
}

// One frame, unless the scene's time is up (then false): the ring moved and drawn, the page
// shown, the next one cleared.
bool scene5_frame() {
    if (frame_clock > kScene5LastTick) return false;
    scene5_transform();
    scene5_draw_faces(drawn_page);
    drawn_page = flip_ring_page(drawn_page);
    clear_page(drawn_page);
    return true;
}

void scene5_hook() {
    const uint16_t f = frame_clock;
    if (f < 100) {
        scene5_distance = int16_t(scene5_distance + 6);
    } else if (f < 222) {
        scene5_distance = int16_t(scene5_distance - 1);
    } else if (f < 582) {
        scene5_angle_b = wrap_angle(int16_t(scene5_angle_b - 1));
        scene5_angle_c = wrap_angle(int16_t(scene5_angle_c + 2));
        scene5_angle_a = wrap_angle(int16_t(scene5_angle_a + 1));
    } else if (f < 762) {
        scene5_angle_b = int16_t(scene5_angle_b + 1);  // 90 to 270: never needs a wrap
    } else if (scene5_distance > kStartDistance) {
        scene5_distance = int16_t(scene5_distance - 4);
    }
}

void scene5_tear_down() {
    dos_free(face_block);
    dos_free(vertex_block);
    dos_free(left_block);
    dos_free(right_block);
    face_block = vertex_block = left_block = right_block = FarPtr{};
}

void scene5() {
    scene5_set_up();
    while (!scene_escape_pressed() && scene5_frame()) {
    }
    scene5_tear_down();
}
