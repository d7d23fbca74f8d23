#include "scenes/scene3_rippling_house.h"

#include "core/state.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "render/fixed.h"
#include "scenes/kit.h"
#include "scenes/scenes.h"

namespace {

// x, y, z with y pointing down the screen.
const int16_t scene3_vertices[kScene3Vertices][3] = {
    {-30, -50, -30}, {30, -50, -30}, {30, 60, -30}, {-30, 60, -30},  // front wall
    {-30, -50, 30},  {30, -50, 30},  {30, 60, 30},  {-30, 60, 30},   // back wall
    {0, -96, -30},   {0, -96, 30},   {0, -80, 30},  {0, -80, -30},   // fin top, ridge
};

}  // namespace

// Roof slopes, the two sides of the ridge fin, gables, walls, floor.
const uint8_t scene3_faces[kScene3Faces][4] = {
    {11, 10, 5, 1}, {10, 11, 0, 4}, {8, 9, 10, 11}, {9, 8, 11, 10}, {11, 1, 0, 0}, {10, 4, 5, 5},
    {0, 1, 2, 3},   {1, 5, 6, 2},   {5, 4, 7, 6},   {4, 0, 3, 7},   {3, 2, 6, 7},
};
const uint8_t scene3_face_colour_base[kScene3Faces] = {160, 160, 96, 96, 224, 224,
                                                       96,  96,  96, 96, 224};

uint16_t scene3_page = 0;
uint16_t scene3_spin_index = 0;
uint16_t scene3_wave_phase_a = 0;
uint16_t scene3_wave_phase_b = 0;
int16_t scene3_reveal_level = 0;
uint16_t scene3_face = 0;

int16_t scene3_rotated[kScene3Vertices][3];
int16_t scene3_sx[kScene3Vertices];
int16_t scene3_sy[kScene3Vertices];

namespace {

// A 16-bit product over 100, truncated toward zero.
int16_t per_100(int16_t a, int16_t b) { return div16(mul16(a, b), 100); }

FarPtr wave_a_block, wave_b_block;

}  // namespace

void scene3_set_up() {
    fill_planes(0, 4u * kPageBytes, 0);

    wave_a_block = dos_alloc(2u * kScene3WaveEntries);
    wave_b_block = dos_alloc(2u * kScene3WaveEntries);
    scene3_wave_a = reinterpret_cast<int16_t*>(far_address(wave_a_block));
    scene3_wave_b = reinterpret_cast<int16_t*>(far_address(wave_b_block));
    scene3_fill_waves(scene3_wave_a, scene3_wave_b);
    scene3_build_sines();
    for (int16_t y = 0; y < kScene3Rows; ++y) scene3_span_right[y] = kScene3SpanEmpty;

    while (fade_steps != 0) idle_step();
    screen_off();
    scene3_set_palette();
    screen_on();
    scene3_build_angles();

    scene_hook = scene3_hook;
    frame_clock = 1;
}

void scene3_rotation(int16_t* m, uint16_t ax, uint16_t ay, uint16_t az) {
    const int16_t sx = scene3_sine_100[ax], cx = scene3_cosine_100[ax];
    const int16_t sy = scene3_sine_100[ay], cy = scene3_cosine_100[ay];
    const int16_t sz = scene3_sine_100[az], cz = scene3_cosine_100[az];
    const int16_t t1 = per_100(sz, int16_t(-sy));
    const int16_t t2 = per_100(cz, int16_t(-sy));
    m[0] = int16_t(per_100(sx, t1) + per_100(cx, cz));
    m[1] = per_100(sz, cy);
    m[2] = int16_t(per_100(int16_t(-cz), sx) + per_100(cx, t1));
    m[3] = int16_t(per_100(int16_t(-sz), cx) + per_100(sx, t2));
    m[4] = per_100(cy, cz);
    m[5] = int16_t(per_100(sz, sx) + per_100(cx, t2));
    m[6] = per_100(sx, cy);
    m[7] = sy;
    m[8] = per_100(cx, cy);
}

void scene3_project(const int16_t* m) {
    for (int i = 0; i < kScene3Vertices; ++i) {
        const int16_t vx = scene3_vertices[i][0], vy = scene3_vertices[i][1],
                      vz = scene3_vertices[i][2];
        const int16_t x = div16(int16_t(mul16(vx, m[0]) + mul16(vy, m[1]) + mul16(vz, m[2])), 100);
        const int16_t y = div16(int16_t(mul16(vx, m[3]) + mul16(vy, m[4]) + mul16(vz, m[5])), 100);
        int16_t z =
            int16_t(div16(int16_t(mul16(vx, m[6]) + mul16(vy, m[7]) + mul16(vz, m[8])), 100) +
                    kScene3Distance);
        if (z == 0) z = 1;
        scene3_rotated[i][0] = x;
        scene3_rotated[i][1] = y;
        scene3_rotated[i][2] = z;
        scene3_sx[i] = int16_t(div16(mul16(x, 244), z) + 160);
        scene3_sy[i] = int16_t(div16(mul16(y, 200), z) + 100);
    }
}

// The viewer is at the origin; a face is drawn when its first point lies on the front side
// of its plane, judged from its first, second and fourth vertex.
bool scene3_face_visible(uint16_t face) {
    const int16_t* v0 = scene3_rotated[scene3_faces[face][0]];
    const int16_t* v1 = scene3_rotated[scene3_faces[face][1]];
    const int16_t* v3 = scene3_rotated[scene3_faces[face][3]];
    const int32_t e1x = v1[0] - v0[0], e1y = v1[1] - v0[1], e1z = v1[2] - v0[2];
    const int32_t e2x = v3[0] - v0[0], e2y = v3[1] - v0[1], e2z = v3[2] - v0[2];
    const int32_t nx = mul32(e1y, e2z) - mul32(e1z, e2y);
    const int32_t ny = mul32(e1z, e2x) - mul32(e1x, e2z);
    const int32_t nz = mul32(e1x, e2y) - mul32(e1y, e2x);
    const int32_t d = mul32(v0[0], nx) + mul32(v0[1], ny) + mul32(v0[2], nz);
    return d > 0;
}

// One frame: the house rotated and projected, the last page shown, the next one cleared and
// drawn; false when the scene's time is up.
bool scene3_frame() {
    // The hook moves these on in the interrupt; the frame works on one reading of each.
    const uint16_t spin = scene3_spin_index;
    const uint16_t phase_a = scene3_wave_phase_a, phase_b = scene3_wave_phase_b;
    int16_t m[9];
    scene3_rotation(m, scene3_spin_angle_x[spin], scene3_spin_angle_y[spin],
                    scene3_spin_angle_z[spin]);
    scene3_project(m);

    scene3_page = flip_ring_page(scene3_page);
    clear_page(scene3_page);
    for (scene3_face = 0; scene3_face < kScene3Faces; ++scene3_face)
        if (scene3_face_visible(scene3_face)) scene3_fill_face(phase_a, phase_b, scene3_page);
    return frame_clock <= kScene3LastFrame;
}

void scene3_hook() {
    scene3_spin_index = uint16_t((scene3_spin_index + 1) % 360);
    scene3_wave_phase_a = uint16_t((scene3_wave_phase_a + 2) % 360);
    scene3_wave_phase_b = uint16_t((scene3_wave_phase_b + 359) % 360);
    if (frame_clock % 5 != 0) return;
    if (frame_clock < 100 && scene3_reveal_level < 16) ++scene3_reveal_level;
    if (frame_clock > 900 && scene3_reveal_level > -1) --scene3_reveal_level;
}

void scene3_tear_down() {
    dos_free(wave_b_block);
    dos_free(wave_a_block);
}

void scene3() {
    scene3_set_up();
    while (!scene_escape_pressed() && scene3_frame()) {
    }
    scene3_tear_down();
}
