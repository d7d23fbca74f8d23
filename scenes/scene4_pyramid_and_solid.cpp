/*
 * Plays two spinning objects one after the other through the same drawing code, first textured,
 * then shaded by depth. Each frame works out position and angles afresh from frame_clock, draws
 * into the page at display_start, flips, and erases the page that comes next. scene4_pass selects
 * the object, its motion and its shading, and scene4_pass_set_up must follow each change of it.
 * Set-up has to run first, as it allocates the work arrays, the texture and the column routines
 * that drawing uses; the fade is started separately by the hook.
 */
#include "scenes/scene4_pyramid_and_solid.h"

#include "core/state.h"
#include "core/tables.h"
#include "display/palette.h"
#include "display/picture.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "render/column_fillers.h"
#include "render/column_routine.h"
#include "render/light.h"
#include "render/polygon.h"
#include "render/textured_columns.h"
#include "render/transform.h"
#include "scenes/kit.h"
#include "scenes/scenes.h"

uint16_t scene4_pass;
int16_t scene4_tx, scene4_ty, scene4_tz;
uint16_t scene4_a1, scene4_a2, scene4_a3;

namespace {

uint8_t scene4_screen_flag;  // 1 while the scene holds the display off
uint8_t* scene4_texture;

constexpr uint8_t kLeavesPicture = 4;
constexpr int kMostEntries = 8;       // the longest face, the hexagon, has six
constexpr int16_t kShadeDepth = 167;  // added to a vertex's depth behind the object's centre
constexpr int16_t kSolidNearest = 220;

// The scene works on copies of its tables.
int16_t pyramid_vertices[kScene4PyramidVertices * 3];
uint8_t pyramid_faces[kScene4PyramidFaceBytes];
int16_t solid_vertices[kScene4SolidVertices * 3];
uint8_t solid_faces[kScene4SolidFaceBytes];

// The current object.
const int16_t* object_vertices;
// Pointers and sizes change together in scene4_pass_set_up; the drawing loops rely on them
// matching.
int object_vertex_count;
const uint8_t* object_faces;
int object_face_bytes;

FarPtr work_block, texture_block, shaded_routine_block, shade_routine_block;
// Per-vertex work arrays.
int16_t* camera_x;
// All five arrays lie in work_block, so they are valid only between set-up and tear-down.
int16_t* camera_y;
int16_t* camera_z;
int16_t* screen_x;
int16_t* screen_y;

Vec16 halved_camera_point(int8_t vertex) {
    return halve_point(Vec16{camera_x[vertex], camera_y[vertex], camera_z[vertex]});
}

int16_t clamp_shade_depth(int16_t d) {
    if (d < 0) return 0;
    if (d > 255) return 255;
    return d;
}

}  // namespace

void scene4_set_up() {
    for (int i = 0; i < kScene4PyramidVertices * 3; ++i)
        pyramid_vertices[i] = scene4_pyramid_vertices[i];
    for (int i = 0; i < kScene4PyramidFaceBytes; ++i) pyramid_faces[i] = scene4_pyramid_faces[i];
    for (int i = 0; i < kScene4SolidVertices * 3; ++i) solid_vertices[i] = scene4_solid_vertices[i];
    for (int i = 0; i < kScene4SolidFaceBytes; ++i) solid_faces[i] = scene4_solid_faces[i];
    scene4_a1 = scene4_a2 = scene4_a3 = 0;
    // Must agree with the screen_off below: scene4_display turns the display on only when it finds
    // 1 here.
    scene4_screen_flag = 1;

    work_block = dos_alloc(5 * kScene4WorkVertices * sizeof(int16_t));
    int16_t* work = reinterpret_cast<int16_t*>(far_address(work_block));
    carve_vertex_work(work, kScene4WorkVertices, camera_x, camera_y, camera_z, screen_x, screen_y);
    texture_block = dos_alloc(kScene4TextureBytes);
    scene4_texture = far_address(texture_block);

    shaded_routine_block = dos_alloc(column_routine_size(ColumnTemplate::ShadedTextureSpan));
    shaded_texture_column_routine = far_address(shaded_routine_block);
    build_column_routine(shaded_texture_column_routine, ColumnTemplate::ShadedTextureSpan);
    shade_routine_block = dos_alloc(column_routine_size(ColumnTemplate::ShadeSpan));
    shade_column_routine = far_address(shade_routine_block);
    build_column_routine(shade_column_routine, ColumnTemplate::ShadeSpan);
    screen_off();

    scene4_pass = 0;
    scene4_tx = 0;
    scene4_ty = 0;
    scene4_tz = kScene4StartDepth;

    fade_first = 0;
    fade_count = kFadeAllButOneEntry;
    const FarPtr picture_block = dos_alloc(kPicturePixels);
    uint8_t* picture = far_address(picture_block);
    load_picture(picture, dac_palette, kLeavesPicture);
    dac_palette[3 * 255] = dac_palette[3 * 255 + 1] = dac_palette[3 * 255 + 2] = 0;
    // Keeps the left 256 of each row's 320 pixels, so a texel lies at 256 * v + u. The 104 rows
    // cover the faces' texture points, which go up to 100.
    for (uint16_t r = 0; r < kScene4TextureRows; ++r)
        for (uint16_t c = 0; c < 256; ++c) scene4_texture[256 * r + c] = picture[320 * r + c];
    dos_free(picture_block);
    active_texture = scene4_texture;

    // The pages must start black, because scene4_erase_page later clears only the erase rectangle.
    fill_planes(0, 4u * kPageBytes, 0);

    // frame_clock 0 makes the next frame an upload: the picture's colours go up unchanged.
    fade_steps = kFadeOneUpload;
    scene_hook = scene4_hook;
    frame_clock = 0;
    scene4_pass_set_up();
}

void scene4_pass_set_up() {
    if (scene4_pass == 0) {
        object_vertices = pyramid_vertices;
        object_vertex_count = kScene4PyramidVertices;
        object_faces = pyramid_faces;
        object_face_bytes = kScene4PyramidFaceBytes;
        // A black target makes the fade that scene4_hook starts a fade to black.
        for (int i = 0; i < 768; ++i) target_palette[i] = 0;
        return;
    }
    object_vertices = solid_vertices;
    object_vertex_count = kScene4SolidVertices;
    object_faces = solid_faces;
    object_face_bytes = kScene4SolidFaceBytes;
    // Black through blue (entry 31) to nearly white (entry 63).
    fade_count = 64;
    for (int i = 0; i < 32; ++i) {
        dac_palette[3 * i] = 0;
        dac_palette[3 * i + 1] = 0;
        dac_palette[3 * i + 2] = uint8_t(2 * i);
    }
    // Blue stays at 63 while red and green climb: entry 32 is (0, 0, 63) and entry 63 is (62, 62,
    // 63).
    for (int i = 32; i < 64; ++i) {
        dac_palette[3 * i] = uint8_t(2 * i - 64);
        dac_palette[3 * i + 1] = uint8_t(2 * i - 64);
        dac_palette[3 * i + 2] = 63;
    }
    upload_palette_once();
    // Pyramid pixels left on the pages could show again in the new colours, so they are wiped
    // while the display is off.
    fill_planes(0, 4u * kPageBytes, 0);
}

void scene4_depth(uint16_t t) {
    // Tick 0 gives 3870 and tick 99 gives 900. After that the depth stays at whatever the last
    // frame below tick 100 set.
    if (t < 100) scene4_tz = int16_t(kScene4StartDepth - 30 * t);
}

void scene4_display(uint16_t t) {
    if (t > 3 && scene4_screen_flag == 1) {
        screen_on();
        scene4_screen_flag = 0;
    }
    // After the pass change the display comes back from here on; the repeated calls that
    // follow show nothing new.
    if (t > kScene4ScreenOnAgainTick && scene4_screen_flag == 0) {
        screen_on();
        scene4_screen_flag = 1;
    }
}

void scene4_path(uint16_t t) {
    if (t <= kScene4PassChangeTick) return;
    // The two lines meet at 288: x runs from -396 at tick 829 to 288 at tick 1000, then back to
    // -784 at tick 1268.
    if (t < 1000) scene4_tx = int16_t(4 * (t - kScene4PassChangeTick) - 400);
    else scene4_tx = int16_t(288 - 4 * (t - 1000));
}

void scene4_bounce(uint16_t t) {
    if (scene4_pass == 0) return;
    // m runs from -30 to 30 every 61 ticks, tracing a parabola: 50 in the middle and 50 - 112 =
    // -62 at both ends, so successive bounces join up.
    const int16_t m = int16_t(t % 61 - 30);
    scene4_ty = int16_t(50 - int16_t(m * m) / 8);
}

void scene4_angles(uint16_t t) {
    // Counts down from 359 by one every four ticks, while the other two angles count up. All three
    // stay within 0..359.
    scene4_a1 = uint16_t(359 - (t / 4) % 360);
    scene4_a2 = uint16_t(2 * t) % 360;
    scene4_a3 = uint16_t(t / 2) % 360;
}

// Faces are drawn in table order without depth sorting. That works because both objects are
// convex, so their visible faces never cover one another.
void scene4_draw_object(uint16_t page) {
    int16_t matrix[9];
    build_rotation_matrix(matrix, sine_table, scene4_a1, scene4_a2, scene4_a3);
    const Vec16 translation{scene4_tx, scene4_ty, scene4_tz};
    for (int i = 0; i < object_vertex_count; ++i) {
        const Vec16 v{object_vertices[3 * i], object_vertices[3 * i + 1],
                      object_vertices[3 * i + 2]};
        const Vec16 c = transform_vertex(matrix, v, translation);
        camera_x[i] = c.x;
        camera_y[i] = c.y;
        camera_z[i] = c.z;
        screen_x[i] = project_sx(c.x, c.z);
        screen_y[i] = project_sy(c.y, c.z);
    }

    // Read as signed, the end byte 0xFF is -1, while vertex numbers and texture points stay
    // positive.
    const int8_t* entry = reinterpret_cast<const int8_t*>(object_faces);
    const int8_t* const end = entry + object_face_bytes;
    while (entry < end) {
        const int8_t* face = entry;
        int16_t n = 0;
        while (entry < end && entry[0] >= 0) {
            ++n;
            entry += 3;
        }
        ++entry;  // past the face's end byte
        // entry already stands at the next face, so skipping this one here or below cannot stall
        // the loop.
        if (n < 3) continue;
        if (n > kMostEntries) n = kMostEntries;

        // The first three entries give the face's plane. Triangles repeat their last vertex, not
        // an earlier one, so these three are always distinct. The test point is halved like the
        // points behind the normal, to keep one scale.
        const Vec16 p0 = halved_camera_point(face[0]);
        const Vec32 normal =
            face_normal_16(p0, halved_camera_point(face[3]), halved_camera_point(face[6]), 2);
        if (face_test(p0, normal, 0) <= 0) continue;

        int16_t xs[kMostEntries], ys[kMostEntries], shades[kMostEntries];
        int16_t us[kMostEntries], vs[kMostEntries];
        // The same light for every corner: the object's centre and the face's normal.
        const int16_t light = scene4_pass == 0 ? light_intensity(scene4_tx, scene4_ty, scene4_tz,
                                                                 normal.x, normal.y, normal.z)
                                               : 0;
        for (int16_t k = 0; k < n; ++k) {
            const int8_t j = face[3 * k];
            xs[k] = screen_x[j];
            ys[k] = screen_y[j];
            // Taking the centre's depth away makes shading independent of distance: a vertex level
            // with the centre gets 167 anywhere on the path.
            int16_t d = int16_t(camera_z[j] + kShadeDepth - scene4_tz);
            if (scene4_pass == 0) {
                us[k] = face[3 * k + 1];
                vs[k] = face[3 * k + 2];
                d = int16_t(d - light);
            } else {
                // Nearer vertices get higher values: level with the centre, (220 - 167) * 3 >> 1 =
                // 79, stored as shade 39. From 53 behind the centre onwards the result is 0.
                d = int16_t(int16_t((kSolidNearest - d) * 3) >> 1);
            }
            shades[k] = int16_t(clamp_shade_depth(d) >> 1);
        }
        // us and vs are filled only in the pyramid's pass, so only this call may read them.
        if (scene4_pass == 0) fill_shaded_texture_polygon(n, xs, ys, shades, us, vs, page);
        else fill_shade_polygon(n, xs, ys, shades, page);
    }
}

void scene4_erase_page() {
    // With all planes enabled, each byte written clears four neighbouring pixels.
    set_map_mask(kAllPlanes);
    // Whole words: an even width runs one byte past erase_right, zero over zero.
    const int16_t words = int16_t((int16_t(erase_right - erase_left) / 2) + 1);
    for (uint16_t row = erase_top; row < erase_end; ++row) {
        uint16_t o = uint16_t(display_start + kBytesPerRow * row + erase_left);
        for (int16_t w = 0; w < words; ++w) {
            video_write(o, 0);
            video_write(uint16_t(o + 1), 0);
            o = uint16_t(o + 2);
        }
    }
}

// One frame: the object drawn into the page, the page shown, the next page erased, and at
// its time the change from the pyramid to the solid; false when the scene's time is up.
bool scene4_frame() {
    dirty_rectangle_bookkeeping();
    // Each step reads the clock for itself, as the interrupt may move it in between.
    scene4_depth(frame_clock);
    scene4_display(frame_clock);
    scene4_path(frame_clock);
    scene4_bounce(frame_clock);
    scene4_angles(frame_clock);
    scene4_draw_object(display_start);
    display_start = flip_ring_page(display_start);
    // display_start already names the next page; erasing before the flip would blank the picture
    // just drawn.
    scene4_erase_page();
    if (scene4_pass == 0 && frame_clock > kScene4PassChangeTick) {
        scene4_pass = 1;
        // scene4_screen_flag is 0 by now, so scene4_display leaves the display off until the clock
        // passes 836.
        screen_off();
        wait_fresh_frame();
        // frame_clock goes on: the solid's motion starts where the formulas stand now.
        scene4_pass_set_up();
    }
    // Tested after drawing, so the frame that runs past the last tick is still shown.
    return frame_clock <= kScene4LastTick;
}

void scene4_hook() {
    // Testing for equality keeps later ticks from starting the fade again. The pass change comes
    // 128 ticks later, room for 63 steps at one a tick.
    if (frame_clock != kScene4FadeTick) return;
    start_fade(0, kFadeAllButOneEntry, kFadeFullUploads);
}

void scene4_tear_down() {
    dos_free(work_block);
    dos_free(shaded_routine_block);
    dos_free(shade_routine_block);
    dos_free(texture_block);
}

void scene4() {
    scene4_set_up();
    // Escape is tested before each frame, and either way out of the loop leads to the tear-down,
    // so the blocks are freed.
    while (!scene_escape_pressed() && scene4_frame()) {
    }
    scene4_tear_down();
}
