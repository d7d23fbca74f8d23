/*
 * Shows a pyramid and a second solid that pass through each other in front of a wall, on which
 * both cast shadows. Set-up copies the tables, carves up the buffers, puts the wall into video
 * memory and restarts frame_clock. A frame transforms each object and lays its shadows on the
 * page, then fills the visible faces of the first object and of the second, and lastly repairs the
 * overlap from the first object's row tables. After the page is shown, scene7_motion sets the next
 * positions and reports when to change the second solid or end the scene, while the hook starts
 * the two palette fades.
 */
#include "scenes/scene7_shadowed_solids.h"

#include "core/state.h"
#include "core/tables.h"
#include "display/copy.h"
#include "display/palette.h"
#include "display/picture.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "render/fixed.h"
#include "render/light.h"
#include "render/polygon.h"
#include "render/row_spans.h"
#include "render/transform.h"
#include "scenes/kit.h"
#include "scenes/scenes.h"

Scene7Object scene7_objects[2];
// 0 while the cube is shown, 1 while the pyramid moves back after the change to the prism, 2 from
// then on.
uint8_t scene7_phase;
// Degrees added to the clock in the second object's sideways swing.
uint16_t scene7_swing_offset;
// The last x of the swing, from which the closing flight starts so that the solid does not jump.
int16_t scene7_last_swing_x;

namespace {

constexpr int16_t kEyeDistance = 600;   // the viewer sits at z = -600
constexpr int16_t kScene7ScaleX = 288;  // the scene's projection: 288 across, 240 down
constexpr int16_t kScene7ScaleY = 240;
// The wall at z 424 is 424 + 600 = 1,024 from the eye, a power of two, so a shift by 10 does the
// perspective division.
constexpr int kWallDepthShift = 10;      // shadows are seen on the wall at depth 1,024
constexpr int16_t kShadowLightX = -315;  // shadow_light = (-315, 150, -900)
constexpr int16_t kShadowLightY = 150;
constexpr int16_t kShadowLightZ = -900;
constexpr int32_t kShadowPlaneDistance = 1324;  // wall z 424 seen from the light's z -900
constexpr int kRowPairs = 21;
constexpr uint16_t kRowTableWords = 200;
constexpr uint8_t kWhite = 63;

// The scene works on copies of its tables.
int8_t pyramid_vertices[kScene7PyramidVertices * 3];
uint8_t pyramid_faces[kScene7PyramidFaceBytes];
int8_t cube_vertices[kScene7CubeVertices * 3];
uint8_t cube_faces[kScene7CubeFaceBytes];
int8_t prism_vertices[kScene7PrismVertices * 3];
uint8_t prism_faces[kScene7PrismFaceBytes];

FarPtr row_block, point_block;
// Pair f holds the edges of face f of the first object until the repair. The scratch pair serves
// the shadows and the second object.
int16_t* face_row_lefts[kRowPairs];
int16_t* face_row_rights[kRowPairs];
// Shared by the two objects, recomputed per object.
int16_t* screen_x;
int16_t* screen_y;
int16_t* shadow_x;
int16_t* shadow_y;

void use_row_pair(int pair) {
    active_row_left = face_row_lefts[pair];
    active_row_right = face_row_rights[pair];
}

// Entry 150 - i of the red ramp, 250 - i of the green and blue ones.
void red_ramp(uint8_t* entry, int i) {
    // i = 0 gives the brightest entry (63, 29, 29) and i = 50 the darkest (13, 4, 4), so colours
    // grow lighter as their number rises.
    entry[0] = uint8_t(63 - i), entry[1] = uint8_t(29 - i / 2), entry[2] = uint8_t(29 - i / 2);
}
void green_ramp(uint8_t* entry, int i) {
    entry[0] = uint8_t(29 - i / 2), entry[1] = uint8_t(63 - i), entry[2] = uint8_t(29 - i / 2);
}
void blue_ramp(uint8_t* entry, int i) {
    entry[0] = uint8_t(29 - i / 2), entry[1] = uint8_t(29 - i / 2), entry[2] = uint8_t(63 - i);
}

void allocate_buffers() {
    // 21 pairs of two 200-word tables, one word for each screen row: 16,800 bytes.
    row_block = dos_alloc(uint32_t(kRowPairs) * 2 * kRowTableWords * sizeof(int16_t));
    int16_t* rows = reinterpret_cast<int16_t*>(far_address(row_block));
    for (int pair = 0; pair < kRowPairs; ++pair) {
        face_row_lefts[pair] = rows + (2 * pair) * kRowTableWords;
        face_row_rights[pair] = rows + (2 * pair + 1) * kRowTableWords;
    }
    // The first frame's shadows are drawn before any face picks a pair, so a valid one must be
    // active already.
    use_row_pair(kScene7ScratchPair);
    // Three rotated coordinates per object, then the screen and shadow points.
    point_block = dos_alloc(10 * kScene7MaxVertices * sizeof(int16_t));
    // Ten arrays: three for each of the two objects, which the repair stage follows, and four that
    // the objects share.
    int16_t* points = reinterpret_cast<int16_t*>(far_address(point_block));
    for (Scene7Object& object : scene7_objects) {
        object.rotated_x = points, points += kScene7MaxVertices;
        object.rotated_y = points, points += kScene7MaxVertices;
        object.rotated_z = points, points += kScene7MaxVertices;
    }
    screen_x = points, points += kScene7MaxVertices;
    screen_y = points, points += kScene7MaxVertices;
    shadow_x = points, points += kScene7MaxVertices;
    shadow_y = points;
}

// Set-up steps 3 to 15: the white page, the palette, the wall in pages 0, 16,000 and 48,000.
void prepare_wall() {
    while (fade_steps != 0) idle_step();

    fill_planes(0, 4u * kPageBytes, 0xFF);

    fade_first = 1;
    fade_count = kFadeAllButOneEntry;
    const FarPtr picture_block = dos_alloc(kPicturePixels);
    uint8_t* picture = far_address(picture_block);
    // The picture's colours go to the target buffer, while the current palette is set to white
    // below; the hook's first fade runs from one to the other.
    load_picture(picture, target_palette, kScene7Picture);
    // This has to follow the load, which would overwrite the ramps. The buffer starts at entry 1,
    // so entry 150 - i is found at 3 * (150 - i - 1).
    for (int i = 0; i <= 50; ++i) {
        red_ramp(target_palette + 3 * (150 - i - 1), i);
        green_ramp(target_palette + 3 * (250 - i - 1), i);
    }
    for (int i = 0; i < 765; ++i) dac_palette[i] = kWhite;

    fill_planes(2 * kPageBytes, kCleanPage, 1);
    // No interrupt handler can run while the display start is being changed.
    interrupts_off();
    set_display_start(32000);
    interrupts_on();

    // An even frame_clock makes the fader's next call an upload: the white goes out unchanged.
    frame_clock = 4000;
    upload_palette_once();
    // Cleared and then waited on, so the work below starts just after a new retrace tick.
    retrace_ticks = 0;
    while (retrace_ticks == 0) idle_step();

    picture_to_planes(picture);
    dos_free(picture_block);

    set_map_mask(kAllPlanes);
    // In VGA write mode 1 a write stores the latches filled by the last read, so one byte copied
    // moves four pixels.
    set_write_mode(1);
    copy_video_bytes(0, kPageBytes, kPageBytes);
    copy_video_bytes(0, kCleanPage, kPageBytes);
    // Back to mode 0, as later drawing would otherwise store latch contents instead of colours.
    set_write_mode(0);

    // Page 32,000 did not receive the wall above, so the dirty rectangle starts out as the whole
    // screen.
    dirty_left = 0, dirty_top = 0, dirty_right = 319, dirty_bottom = 199;
    display_start = 32000;
}

// Guards the divisions: only 0 is changed, and negative depths pass through.
int32_t nonzero(int32_t depth) { return depth == 0 ? 1 : depth; }

void transform_object(Scene7Object& object) {
    const int16_t* m = object.matrix;
    for (int16_t i = 0; i < object.vertex_count; ++i) {
        const int16_t x = object.vertices[3 * i], y = object.vertices[3 * i + 1],
                      z = object.vertices[3 * i + 2];
        // 16-bit products and sums: the rows have length 127 and no vertex lies further than
        // 189 units from its centre, so nothing wraps.
        const int16_t rx = int16_t(int16_t(mul16(x, m[0]) + mul16(y, m[1]) + mul16(z, m[2])) >> 7);
        // The matrix rows have length 127 but the shift divides by 128, so solids shrink slightly:
        // 109 * 127 = 13,843, which gives 108. The shift rounds down, so -109 stays -109.
        const int16_t ry = int16_t(int16_t(mul16(x, m[3]) + mul16(y, m[4]) + mul16(z, m[5])) >> 7);
        const int16_t rz = int16_t(int16_t(mul16(x, m[6]) + mul16(y, m[7]) + mul16(z, m[8])) >> 7);
        const int16_t cx = int16_t(rx + object.x), cy = int16_t(ry + object.y),
                      cz = int16_t(rz + object.z);
        object.rotated_x[i] = cx;
        object.rotated_y[i] = cy;
        object.rotated_z[i] = cz;
        // Both depths stay well above 0 at frame rate (the nearest vertex is 30 units in front
        // of the eye); only a drawing many frames late could put a vertex on the eye's plane.
        const int32_t depth = nonzero(int32_t(cz) + kEyeDistance);
        screen_x[i] = project_x(cx, depth, kScene7ScaleX);
        screen_y[i] = project_y(cy, depth, kScene7ScaleY);
        // The vertex's shadow from shadow_light on the wall, seen at the wall's depth 1,024.
        const int32_t light_depth = nonzero(int32_t(cz) - kShadowLightZ);
        // Follows the line from the light through the vertex to the wall. A vertex at (0, 0, -238)
        // is 662 from the light, half of 1,324, so its offset doubles: x = 2 * 315 - 315 = 315 and
        // y = 2 * -150 + 150 = -150.
        const int32_t wall_x =
            div32(kShadowPlaneDistance * (int32_t(cx) - kShadowLightX), light_depth) +
            kShadowLightX;
        const int32_t wall_y =
            div32(kShadowPlaneDistance * (int32_t(cy) - kShadowLightY), light_depth) +
            kShadowLightY;
        // For that vertex, 315 * 288 >> 10 = 88 pixels right of the centre and, with the shift
        // rounding down, 36 below it.
        shadow_x[i] = int16_t(((wall_x * kScene7ScaleX) >> kWallDepthShift) + kScreenCentreX);
        shadow_y[i] = int16_t(kScreenCentreY - ((wall_y * kScene7ScaleY) >> kWallDepthShift));
    }
}

// Walks the face list: each face's corners, its normal, whether it is seen, its colour; the
// shadow of every face turned to the light goes onto the page at once.
void walk_faces(Scene7Object& object, int k) {
    // Signed, so that FFh and FEh both read as negative and close a face.
    const int8_t* bytes = reinterpret_cast<const int8_t*>(object.face_bytes);
    int16_t f = 0;
    int16_t shadow_xs[kRepairCorners], shadow_ys[kRepairCorners];
    for (int16_t b = 0; b < object.face_byte_count && f < kScene7MaxFaces; ++f) {
        RepairFace& face = object.faces[f];
        int16_t n = 0;
        for (; b < object.face_byte_count && bytes[b] >= 0; ++b) {
            if (n == kRepairCorners) continue;  // no face of the tables has more corners
            const int p = bytes[b];
            face.sx[n] = screen_x[p];
            face.sy[n] = screen_y[p];
            face.x[n] = object.rotated_x[p];
            face.y[n] = object.rotated_y[p];
            face.z[n] = object.rotated_z[p];
            shadow_xs[n] = shadow_x[p];
            shadow_ys[n] = shadow_y[p];
            ++n;
        }
        ++b;  // the closing byte
        face.count = n;
        // The faces persist from frame to frame, so last frame's flag has to be cleared before the
        // tests.
        face.visible = 0;
        // Fewer than three corners span no plane. Such a face stays invisible but keeps its
        // number, so later faces still match their row pairs.
        if (n < 3) continue;
        // Two edges from corner 0; their cross product is the normal, and the corner order decides
        // which way it points.
        const int32_t e1x = face.x[1] - face.x[0], e1y = face.y[1] - face.y[0],
                      e1z = face.z[1] - face.z[0];
        const int32_t e2x = face.x[2] - face.x[0], e2y = face.y[2] - face.y[0],
                      e2z = face.z[2] - face.z[0];
        const Vec32 half{(e1y * e2z - e1z * e2y) >> 1, (e1z * e2x - e1x * e2z) >> 1,
                         (e1x * e2y - e1y * e2x) >> 1};
        // The light uses the halved product, the side tests this one, 16 times smaller. For a cube
        // face with edges of 218, that is about 23,762 against 1,485.
        face.normal = Vec32{half.x >> 4, half.y >> 4, half.z >> 4};
        const Vec16 p0{face.x[0], face.y[0], face.z[0]};
        if (face_test(p0, face.normal, kEyeDistance) > 0) {
            face.visible = 1;
            // The object's own ramp: an intensity of 30 gives colour 130 for the first object and
            // 230 for the second.
            face.colour =
                uint8_t(light_intensity(object.x, object.y, object.z, half.x, half.y, half.z) +
                        100 * (k + 1));
        }
        // Positive when the light lies on the face's outer side. This does not depend on visible,
        // as a face turned away from the viewer can still cast a shadow.
        const int32_t to_light = mul32(kShadowLightX - p0.x, face.normal.x) +
                                 mul32(kShadowLightY - p0.y, face.normal.y) +
                                 mul32(kShadowLightZ - p0.z, face.normal.z);
        if (to_light > 0) scene7_shadow_polygon(n, shadow_xs, shadow_ys, display_start);
    }
    object.face_count = f;
}

// Must run straight after a fill, because the next polygon overwrites these bounds.
void keep_box(RepairFace& face) {
    face.min_x = poly_min_x, face.max_x = poly_max_x;
    face.min_y = poly_min_y, face.max_y = poly_max_y;
}

void draw_frame() {
    // Comes before the first shadow, since shadows widen the dirty rectangle too.
    dirty_rectangle_bookkeeping();
    const uint16_t angles[2][3] = {
        {uint16_t(frame_clock % 360), uint16_t((frame_clock / 2) % 360),
         uint16_t((frame_clock / 4) % 360)},
        {uint16_t((frame_clock / 8) % 360), uint16_t(frame_clock % 360),
         uint16_t(359 - frame_clock % 360)},
    };
    // Both objects' shadows are finished before any solid is filled, so they darken the wall and
    // not the solids. The screen and shadow points are shared, so walk_faces must use them before
    // the other object is transformed.
    for (int k = 0; k < 2; ++k) {
        Scene7Object& object = scene7_objects[k];
        build_rotation_matrix_127(object.matrix, sine_table_127, cosine_table_127, angles[k][0],
                                  angles[k][1], angles[k][2]);
        transform_object(object);
        walk_faces(object, k);
    }

    Scene7Object& a = scene7_objects[0];
    // The first object is filled before the second. The repair relies on that order, and on the
    // edges left in pair f.
    for (int16_t f = 0; f < a.face_count; ++f) {
        RepairFace& face = a.faces[f];
        if (!face.visible) continue;
        use_row_pair(f);
        fill_flat_polygon(face.count, face.sx, face.sy, face.colour, display_start);
        keep_box(face);
    }
    // The second object's faces reuse one pair, and it stays active for the next frame's shadows.
    use_row_pair(kScene7ScratchPair);
    Scene7Object& b = scene7_objects[1];
    for (int16_t f = 0; f < b.face_count; ++f) {
        RepairFace& face = b.faces[f];
        if (!face.visible) continue;
        fill_flat_polygon(face.count, face.sx, face.sy, face.colour, display_start);
        keep_box(face);
    }

    const RowRepairTables tables{face_row_lefts, face_row_rights,
                                 face_row_lefts[kScene7ScratchPair],
                                 face_row_rights[kScene7ScratchPair]};
    interpenetration_fixup_rows(a.faces, a.face_count, b.faces, b.face_count, tables,
                                display_start);
}

void set_object(Scene7Object& object, const int8_t* vertices, int16_t count, const uint8_t* faces,
                int16_t face_bytes) {
    object.vertices = vertices;
    object.vertex_count = count;
    object.face_bytes = faces;
    object.face_byte_count = face_bytes;
}

}  // namespace

void scene7_set_up() {
    for (int i = 0; i < kScene7PyramidVertices * 3; ++i)
        pyramid_vertices[i] = scene7_hex_pyramid_vertices[i];
    for (int i = 0; i < kScene7PyramidFaceBytes; ++i)
        pyramid_faces[i] = scene7_hex_pyramid_faces[i];
    for (int i = 0; i < kScene7CubeVertices * 3; ++i) cube_vertices[i] = scene7_cube_vertices[i];
    for (int i = 0; i < kScene7CubeFaceBytes; ++i) cube_faces[i] = scene7_cube_faces[i];
    for (int i = 0; i < kScene7PrismVertices * 3; ++i)
        prism_vertices[i] = scene7_hex_prism_vertices[i];
    for (int i = 0; i < kScene7PrismFaceBytes; ++i) prism_faces[i] = scene7_hex_prism_faces[i];
    scene7_phase = 0;
    // Brings the swing to sine entry 0 at tick 620, (620 + 100) % 360, just when the pyramid's
    // approach takes over and x stops changing.
    scene7_swing_offset = 100;
    scene7_last_swing_x = 0;
    allocate_buffers();
    prepare_wall();

    Scene7Object& pyramid = scene7_objects[0];
    Scene7Object& other = scene7_objects[1];
    pyramid.x = 0, pyramid.y = 0, pyramid.z = 5;
    other.x = 0, other.y = 0, other.z = -450;
    // The hook is installed and the clock restarted only after the slow wall set-up, so the hook's
    // ticks 5 and 780 count from the first frame.
    scene_hook = scene7_hook;
    frame_clock = 0;
    scene7_choose_objects();
}

// Reads scene7_phase, which must be set first: 0 picks the cube, any other value the prism along
// with its palette ramps.
void scene7_choose_objects() {
    set_object(scene7_objects[0], pyramid_vertices, kScene7PyramidVertices, pyramid_faces,
               kScene7PyramidFaceBytes);
    if (scene7_phase == 0) {
        set_object(scene7_objects[1], cube_vertices, kScene7CubeVertices, cube_faces,
                   kScene7CubeFaceBytes);
        return;
    }
    set_object(scene7_objects[1], prism_vertices, kScene7PrismVertices, prism_faces,
               kScene7PrismFaceBytes);
    // From here on the buffers are addressed from entry 200: green now, blue at the fade.
    fade_first = 200;
    // Entries 200..250 are the second object's, so the pyramid's 100..150 keep their colours.
    // Entry 250 - i lies at 3 * (50 - i) here, and the hook starts the fade at tick 780.
    fade_count = 51;
    for (int i = 0; i <= 50; ++i) {
        green_ramp(dac_palette + 3 * (50 - i), i);
        blue_ramp(target_palette + 3 * (50 - i), i);
    }
}

// Sets the positions for tick fc and returns 0 to go on, 1 to change the second solid, 2 to end
// the scene.
int scene7_motion(uint16_t fc) {
    Scene7Object& pyramid = scene7_objects[0];
    Scene7Object& other = scene7_objects[1];
    // The second object recedes from z -431 to 64 at tick 99 and then keeps the last value
    // reached.
    if (fc < 100) other.z = int16_t(5 * fc - 431);
    if (scene7_phase == 0 && fc > 620) {
        // Starts from 5, the value the bobbing below has at tick 620, and comes 4 units a tick
        // nearer, to -395 at tick 720. The solids are exchanged when the pyramid is this close.
        pyramid.z = int16_t(5 - 4 * (fc - 620));
        if (fc > 720) {
            scene7_phase = 1;
            return 1;
        }
        return 0;
    }
    if (scene7_phase == 1) {
        // The same path back: -391 at tick 721 and 5 at tick 820.
        pyramid.z = int16_t(4 * (fc - 720) - 395);
        if (fc > 820) {
            scene7_phase = 2;
            // (820 + 260) % 360 is 0, so the swing resumes from the entry where it stopped.
            scene7_swing_offset = 260;
            // At tick 821 this gives 4, the same as the bobbing's 25 - 21, so the pyramid carries
            // on without a jump.
            pyramid.z = int16_t(825 - fc);
        }
        return 0;
    }
    if (fc > 1440) {
        // Ticks since the flight began. The solids part, the second moving up and to the right,
        // the pyramid down and to the left.
        const int16_t t = int16_t(fc - 1440);
        other.x = int16_t(3 * t + scene7_last_swing_x);
        other.y = int16_t(5 * t);
        pyramid.x = int16_t(-2 * t);
        pyramid.y = int16_t(-5 * t);
    } else {
        other.x = sine_table_127[(fc + scene7_swing_offset) % 360];
        scene7_last_swing_x = other.x;
        // A triangle wave of 100 ticks: 25 down to -25 at r = 50, then up to 24 at r = 99.
        const int16_t r = int16_t(fc % 100);
        pyramid.z = r < 50 ? int16_t(25 - r) : int16_t(r - 75);
    }
    return fc > kScene7LastFrame ? 2 : 0;
}

// One frame: the solids and their shadows drawn into the page, the page shown, the next page
// erased, the motion moved on; false when the scene's time is up.
bool scene7_frame() {
    draw_frame();
    display_start = flip_ring_page(display_start);
    erase_from_clean_page();
    // Runs after the page is shown, so the new positions first appear in the next frame.
    const int next = scene7_motion(frame_clock);
    // scene7_motion has already moved the phase on, which is what makes this pick the prism.
    if (next == 1) scene7_choose_objects();
    return next != 2;
}

void scene7_hook() {
    if (frame_clock == 5) {
        // Fades from the white palette of set-up to the picture's colours and the ramps.
        start_fade(1, kFadeAllButOneEntry, kFadeFullUploads);
    } else if (frame_clock == 780) {
        // Needs the range and buffers that scene7_choose_objects prepared at the change, after
        // tick 720: the prism goes from green to blue.
        fade_steps = kFadeFullUploads;
    }
}

void scene7_tear_down() {
    dos_free(point_block);
    dos_free(row_block);
}

void scene7() {
    scene7_set_up();
    // Escape is looked at between frames, and both ways out of the loop lead to tear-down.
    while (!scene_escape_pressed() && scene7_frame()) {
    }
    scene7_tear_down();
}
