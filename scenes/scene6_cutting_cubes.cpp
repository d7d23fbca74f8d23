/*
 * Draws two textured cubes that cut through each other, working alternately in two video pages.
 * Set-up allocates the buffers, turns two pictures into textures and restarts frame_clock, from
 * which the positions, angles and final brightening are worked out. A frame moves, turns, projects
 * and draws the cubes, then repairs the overlap from the column tables that the first cube's faces
 * leave behind. The erase rectangle is taken before drawing starts, because it describes the
 * previous frame, whose page is erased once the new one is shown. Tear-down frees the blocks in
 * the reverse of the order in which they were allocated.
 */
#include "scenes/scene6_cutting_cubes.h"

#include "core/state.h"
#include "core/tables.h"
#include "display/palette.h"
#include "display/picture.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "render/column_routine.h"
#include "render/interpenetration.h"
#include "render/polygon.h"
#include "render/textured_columns.h"
#include "render/transform.h"
#include "scenes/kit.h"
#include "scenes/scenes.h"

namespace {

// Every face shows texels 0..99 in both directions, the whole of the picture's square. Corner
// bytes are read as signed: a negative vertex byte ends a face.
const uint8_t scene6_cube_faces[kScene6FaceBytes] = {
    0, 0, 99, 1, 0, 0, 2, 99, 0, 3, 99, 99, 0xFF,  //
    3, 0, 99, 2, 0, 0, 5, 99, 0, 6, 99, 99, 0xFF,  //
    1, 0, 99, 4, 0, 0, 5, 99, 0, 2, 99, 99, 0xFF,  //
    0, 0, 99, 3, 0, 0, 6, 99, 0, 7, 99, 99, 0xFF,  //
    7, 0, 99, 4, 0, 0, 1, 99, 0, 0, 99, 99, 0xFF,  //
    6, 0, 99, 5, 0, 0, 4, 99, 0, 7, 99, 99, 0xFF,  //
};

}  // namespace

Scene6Cube scene6_cubes[2];
const uint8_t* scene6_rose_texture;
const uint8_t* scene6_letter_texture;
uint8_t* scene6_clear_span_routine;

namespace {

// Pair f of the first cube's face f; pair 8 is the scratch pair. Each points at entry 0 of a
// 400-byte table, so entry -1 exists.
uint8_t* scene6_face_column_tops[kScene6TablePairs];
uint8_t* scene6_face_column_bottoms[kScene6TablePairs];

constexpr uint8_t kRosePicture = 2;
constexpr uint8_t kLetterPicture = 1;
constexpr uint16_t kFirstTextureRow = 2;  // texture row r is picture row r + 2
constexpr uint16_t kPaletteBytes = 765;   // entries 1..255
constexpr uint16_t kSetUpDisplayStart = 16000;
// These equal what scene6_move_cubes gives at tick 0: 5 * 0 - 400 = -400 and 400 - 0 = 400.
constexpr int16_t kCubeStartX[2] = {-400, 400};
// The first cube's centre is 40 units deeper, 1,240 from the eye against 1,200. The motion changes
// x only, so this difference remains when the cubes meet.
constexpr int16_t kCubeZ[2] = {40, 0};
// Index 8. Faces number at most kScene6FaceRoom = 8, so their indices 0..7 never reach the scratch
// pair.
constexpr int kScratchPair = kScene6TablePairs - 1;

// The scene works on copies of its tables.
int16_t cube_vertices[kScene6VertexCount * 3];
uint8_t cube_faces[kScene6FaceBytes];

// Held from set-up to tear-down, because the blocks are freed through these pointers.
FarPtr clear_span_block, routine_block, dual_routine_block, table_block, work_block;
FarPtr texture_a_block, texture_b_block;

// Packs part of a 320-byte-wide picture into rows of 256 bytes, so texel (u, v) lies at 256 * v +
// u. Row 0 starts at picture byte 640, two rows down.
void copy_texture(uint8_t* texture, const uint8_t* picture) {
    for (uint16_t r = 0; r < kScene6TextureRows; ++r)
        for (uint16_t c = 0; c < 256; ++c)
            texture[256 * r + c] = picture[320 * (r + kFirstTextureRow) + c];
}

Vec16 corner_point(const RepairFace& f, int i) { return Vec16{f.x[i], f.y[i], f.z[i]}; }

// Walks the face list: corners (vertex, u, v) until a negative vertex byte closes the face.
void collect_faces(Scene6Cube& cube) {
    // Faces closed so far, and corners stored in the face still open.
    int16_t faces = 0;
    int16_t corners = 0;
    RepairFace* face = &cube.faces[0];
    for (int i = 0; i < kScene6FaceBytes;) {
        // Read as signed, FFh becomes -1 and closes the face, while vertex numbers stay at 0 or
        // above.
        const int8_t p = int8_t(cube_faces[i]);
        if (p < 0) {
            ++i;
            face->count = corners;
            corners = 0;
            // The count is tested before face moves on, so the pointer never goes past the cube's
            // eight faces.
            if (++faces == kScene6FaceRoom) break;
            face = &cube.faces[faces];
            continue;
        }
        // A corner needs three bytes; a list cut short in the middle of one ends the walk here.
        if (i + 2 >= kScene6FaceBytes) break;
        // Corners past the fourth are not stored, but their three bytes are still stepped over,
        // which keeps the walk in line with the list.
        if (corners < kScene6FaceCorners) {
            face->sx[corners] = cube.screen_x[p];
            face->sy[corners] = cube.screen_y[p];
            face->x[corners] = cube.camera_x[p];
            face->y[corners] = cube.camera_y[p];
            face->z[corners] = cube.camera_z[p];
            face->u[corners] = int8_t(cube_faces[i + 1]);
            face->v[corners] = int8_t(cube_faces[i + 2]);
            ++corners;
        }
        i += 3;
    }
    // Only closed faces are counted. The table's 78 bytes are six faces of 4 * 3 + 1 = 13 bytes,
    // so this is 6.
    cube.face_count = faces;
}

}  // namespace

void scene6_run_clear_span_routine(const uint8_t* routine, uint16_t destination, uint16_t value) {
    // The length is tested before the byte is read, so a routine with no return byte patched in
    // still stops after 42 stores.
    for (uint16_t i = 0; i < kScene6ClearSpanBytes && routine[i] == kScene6StoreWord; ++i) {
        // Low byte first, as a 16-bit store does on the PC. The offset is kept to 16 bits and
        // wraps at the end of the segment.
        video_write(destination, uint8_t(value));
        video_write(uint16_t(destination + 1), uint8_t(value >> 8));
        destination = uint16_t(destination + 2);
    }
}

void scene6_set_up() {
    // The transform and the face walk read these copies, so they must be filled before the first
    // frame.
    for (int i = 0; i < kScene6VertexCount * 3; ++i) cube_vertices[i] = cube_vertex_table[i];
    for (int i = 0; i < kScene6FaceBytes; ++i) cube_faces[i] = scene6_cube_faces[i];
    for (Scene6Cube& cube : scene6_cubes)
        for (uint16_t& a : cube.angle) a = 0;

    clear_span_block = dos_alloc(kScene6ClearSpanBytes);
    scene6_clear_span_routine = far_address(clear_span_block);
    // The routine starts as 42 stores with no return. scene6_erase patches a return in for the
    // width it needs and puts the store back afterwards.
    for (uint16_t i = 0; i < kScene6ClearSpanBytes; ++i)
        scene6_clear_span_routine[i] = kScene6StoreWord;

    routine_block = dos_alloc(column_routine_size(ColumnTemplate::TextureSpan));
    texture_column_routine = far_address(routine_block);
    build_column_routine(texture_column_routine, ColumnTemplate::TextureSpan);
    dual_routine_block = dos_alloc(column_routine_size(ColumnTemplate::DoubledTextureSpan));
    texture_column_routine_dual = far_address(dual_routine_block);
    build_column_routine(texture_column_routine_dual, ColumnTemplate::DoubledTextureSpan);

    // Nine pairs of two 400-byte tables, 7,200 bytes in all. Tops and bottoms alternate, so pair 1
    // starts at byte 800.
    table_block = dos_alloc(2u * kScene6TablePairs * kScene6ColumnTableBytes);
    uint8_t* tables = far_address(table_block);
    for (int pair = 0; pair < kScene6TablePairs; ++pair) {
        // Entry 0 is the table's second byte: the walker writes column -1.
        scene6_face_column_tops[pair] = tables + (2 * pair) * kScene6ColumnTableBytes + 1;
        scene6_face_column_bottoms[pair] = tables + (2 * pair + 1) * kScene6ColumnTableBytes + 1;
    }
    // Two cubes with five arrays of nine words each: 2 * 5 * 9 * 2 = 180 bytes. The loop below
    // gives each cube its own half, so both cubes' points are there when the repair runs.
    work_block = dos_alloc(2u * 5 * kScene6WorkVertices * sizeof(int16_t));
    int16_t* work = reinterpret_cast<int16_t*>(far_address(work_block));
    for (Scene6Cube& cube : scene6_cubes) {
        carve_vertex_work(work, kScene6WorkVertices, cube.camera_x, cube.camera_y, cube.camera_z,
                          cube.screen_x, cube.screen_y);
        work += 5 * kScene6WorkVertices;
    }
    texture_a_block = dos_alloc(kScene6TextureBytes);
    texture_b_block = dos_alloc(kScene6TextureBytes);
    uint8_t* rose = far_address(texture_a_block);
    uint8_t* letter = far_address(texture_b_block);
    scene6_rose_texture = rose;
    scene6_letter_texture = letter;
    // A scratch buffer for both pictures in turn. Each one must be copied into its texture before
    // the next load overwrites it.
    const FarPtr picture_block = dos_alloc(kPicturePixels);
    uint8_t* picture = far_address(picture_block);

    screen_off();
    set_map_mask(kAllPlanes);
    set_display_start(kSetUpDisplayStart);

    // Entries 1..16 are the rose's, 17..255 the letter's.
    fade_first = 1;
    // The range is set before each load and matches the part of the palette that the picture owns:
    // 1..16 here, then 17 + 239 - 1 = 255 as the last entry.
    fade_count = 16;
    load_picture(picture, dac_palette, kRosePicture);
    copy_texture(rose, picture);
    fade_first = 17;
    fade_count = 239;
    // The palette buffer begins at entry 1, so entry 17 starts at byte 16 * 3 = 48.
    load_picture(picture, dac_palette + 48, kLetterPicture);
    copy_texture(letter, picture);

    fade_first = 1;
    fade_count = kFadeAllButOneEntry;
    // target_palette keeps the unbrightened colours. scene6_brighten adds to them afresh each
    // time, so its rounding and clamping do not build up.
    for (uint16_t i = 0; i < kPaletteBytes; ++i) target_palette[i] = dac_palette[i];
    upload_palette_once();

    // Colour 16 is the same background that scene6_erase stores, so erased areas match the
    // untouched ones.
    fill_planes(0, 4u * kPageBytes, 0x10);
    dos_free(picture_block);
    screen_on();

    scene_hook = scene6_hook;
    // The motion, the angles and the end of the scene all count from here, so the time spent
    // loading does not shorten the scene.
    frame_clock = 0;
    fade_first = 0;  // keeps the brightening off until the hook opens the range
    display_start = 0;
    for (int k = 0; k < 2; ++k) {
        scene6_cubes[k].x = kCubeStartX[k];
        scene6_cubes[k].y = 0;
        scene6_cubes[k].z = kCubeZ[k];
    }
}

void scene6_take_erase_rectangle() {
    // Two pages: the page drawn next was last drawn one frame ago, by this dirty rectangle.
    erase_top = dirty_top;
    // One past the last dirty row, as the erase loop stops before it.
    erase_end = uint8_t(dirty_bottom + 1);
    // Four neighbouring pixels share a byte address, so pixel columns are divided by 4. Columns
    // 0..319 give 0 and 80, the right end being exclusive.
    erase_left = uint16_t(dirty_left / 4);
    erase_right = uint16_t(dirty_right / 4 + 1);
    // An inverted rectangle, which the first polygon drawn replaces on every side. If nothing is
    // drawn, the next frame gets top 199 and end 1, and scene6_erase returns at once.
    dirty_top = 199;
    dirty_bottom = 0;
    dirty_left = 319;
    dirty_right = 0;
}

void scene6_move_cubes() {
    // The cubes close in at 5 units a tick and meet at x = 0 at tick 80. By tick 100 they have
    // passed each other and stand at 100 and -100, where the second branch takes over.
    if (frame_clock < 100) {
        scene6_cubes[0].x = int16_t(5 * frame_clock - 400);
        scene6_cubes[1].x = int16_t(400 - 5 * frame_clock);
    } else if (frame_clock < 200) {
        // Back at one unit a tick. From tick 200 on x is not written again, so the cubes keep the
        // values of the last frame before it, 1 and -1 if that was tick 199.
        scene6_cubes[0].x = int16_t(200 - frame_clock);
        scene6_cubes[1].x = int16_t(frame_clock - 200);
    }
}

void scene6_brighten() {
    // fade_first is 0 until scene6_hook sets it. While fade_steps is not 0 the palette buffer is
    // left alone.
    if (fade_first == 0 || fade_steps != 0) return;
    // 0 at tick 800, 64 at tick 832; the 8-bit value wraps below tick 32.
    const uint8_t delta = uint8_t(2 * frame_clock - 64);
    // At tick 810 delta is 20, so a component of 30 becomes 50 and one of 50 is held at 63.
    for (uint16_t i = 0; i < kPaletteBytes; ++i) {
        const uint8_t c = uint8_t(target_palette[i] + delta);
        // Unsigned: a frame that starts after tick 832 (delta above 64) stays white instead of
        // wrapping bright components round to dark ones.
        dac_palette[i] = c > 63 ? 63 : c;
    }
    fade_steps = kFadeOneUpload;
}

// The cubes turn at different rates, and the second one's third angle runs backwards. At tick 400
// the first has 50, 40 and 200 degrees, the second 100, 40 and 319.
void scene6_set_angles() {
    Scene6Cube& a = scene6_cubes[0];
    a.angle[0] = uint16_t((frame_clock / 8) % 360);
    a.angle[1] = uint16_t(frame_clock % 360);
    a.angle[2] = uint16_t((frame_clock / 2) % 360);
    Scene6Cube& b = scene6_cubes[1];
    b.angle[0] = uint16_t((frame_clock / 4) % 360);
    b.angle[1] = uint16_t(frame_clock % 360);
    b.angle[2] = uint16_t(359 - frame_clock % 360);
}

void scene6_transform_cube(Scene6Cube& cube) {
    build_rotation_matrix(cube.matrix, sine_table, cube.angle[0], cube.angle[1], cube.angle[2]);
    const Vec16 position{cube.x, cube.y, cube.z};
    for (int i = 0; i < kScene6VertexCount; ++i) {
        const Vec16 v{cube_vertices[3 * i], cube_vertices[3 * i + 1], cube_vertices[3 * i + 2]};
        const Vec16 c = transform_vertex(cube.matrix, v, position);
        cube.camera_x[i] = c.x;
        cube.camera_y[i] = c.y;
        cube.camera_z[i] = c.z;
        // The eye sits 1,200 units in front of z = 0, so a depth is camera z plus that distance.
        const int16_t depth = int16_t(c.z + kScene6EyeDistance);
        cube.screen_x[i] = project_sx(c.x, depth);
        cube.screen_y[i] = project_sy(c.y, depth);
    }
    // This copies the projected points into the faces, so it has to follow the vertex loop.
    collect_faces(cube);
    for (int16_t f = 0; f < cube.face_count; ++f) {
        RepairFace& face = cube.faces[f];
        const Vec16 p0 = corner_point(face, 0);
        // The first three corners stand for the whole face, so a face must be flat and its corner
        // order decides which side counts as the front.
        face.normal = face_normal_32(p0, corner_point(face, 1), corner_point(face, 2), 7);
        face.visible = face_test(p0, face.normal, kScene6EyeDistance) > 0 ? 1 : 0;
    }
}

void scene6_draw_cube(Scene6Cube& cube, int k, uint16_t page) {
    active_texture = k == 0 ? scene6_rose_texture : scene6_letter_texture;
    column_store_mode = k == 0 ? 0 : 1;  // the first cube also goes to the saved layer
    for (int16_t f = 0; f < cube.face_count; ++f) {
        RepairFace& face = cube.faces[f];
        if (!face.visible) continue;
        // The repair still needs the first cube's edges after the second is drawn, so its faces
        // keep a pair each. The second cube's faces overwrite one shared pair in turn.
        const int pair = k == 0 ? f : kScratchPair;
        active_column_top = scene6_face_column_tops[pair];
        active_column_bottom = scene6_face_column_bottoms[pair];
        textured_column_polygon(face.count, face.sx, face.sy, face.u, face.v, page);
        // The next polygon overwrites these bounds, so they are saved with the face for the
        // repair.
        face.max_x = poly_max_x;
        face.max_y = poly_max_y;
        face.min_x = poly_min_x;
        face.min_y = poly_min_y;
    }
}

void scene6_draw_frame() {
    scene6_take_erase_rectangle();
    scene6_move_cubes();
    scene6_brighten();
    scene6_set_angles();
    for (Scene6Cube& cube : scene6_cubes) scene6_transform_cube(cube);
    // The first cube goes first: the second is drawn over it, and the repair then brings back the
    // parts of the first that lie in front.
    scene6_draw_cube(scene6_cubes[0], 0, display_start);
    scene6_draw_cube(scene6_cubes[1], 1, display_start);
    const ColumnRepairTables tables{scene6_face_column_tops, scene6_face_column_bottoms,
                                    scene6_face_column_tops[kScratchPair],
                                    scene6_face_column_bottoms[kScratchPair]};
    interpenetration_fixup_columns(scene6_cubes[0].faces, scene6_cubes[0].face_count,
                                   scene6_cubes[1].faces, scene6_cubes[1].face_count, tables,
                                   display_start);
}

void scene6_erase(uint16_t page) {
    // (erase_right - erase_left) div 2 + 1 is at most 41 for any rectangle polygon_bounds can
    // leave, so the patched byte lies inside the routine.
    if (!(erase_left < erase_right && erase_top < erase_end)) return;
    // Two bytes per store, rounded up: columns 10 to 20 give 10 / 2 + 1 = 6 stores, which reach
    // column 21. A full-width rectangle, 0 to 80, gives 41.
    const uint16_t w = uint16_t((erase_right - erase_left) / 2 + 1);
    if (w >= kScene6ClearSpanBytes) return;
    set_map_mask(kAllPlanes);
    scene6_clear_span_routine[w] = kFarReturn;
    for (uint16_t row = erase_top; row < erase_end; ++row)
        scene6_run_clear_span_routine(scene6_clear_span_routine,
                                      uint16_t(page + kBytesPerRow * row + erase_left),
                                      kScene6Background);
    // The store byte goes back in, otherwise a later and wider erase would stop at this width.
    scene6_clear_span_routine[w] = kScene6StoreWord;
}

void scene6_show_and_erase() {
    show_page();
    wait_fresh_frame();
    // Swaps offset 0 with kPageBytes. The erase rectangle was taken at the start of this frame, so
    // it fits the page now turned to, drawn one frame earlier.
    display_start = uint16_t(kPageBytes - display_start);
    scene6_erase(display_start);
}

// One frame: both cubes drawn and repaired, the page shown, the other page erased; false
// when the scene's time is up.
bool scene6_frame() {
    scene6_draw_frame();
    scene6_show_and_erase();
    // The clock is read after the wait, so a frame that ends on tick 832 is followed by another
    // and one that ends on 833 is the last.
    return frame_clock <= kScene6LastTick;
}

void scene6_hook() {
    // Setting fade_first here is what lets scene6_brighten past its first test.
    if (frame_clock != kScene6BrightenTick) return;
    fade_first = 1;
    fade_count = kFadeAllButOneEntry;
}

void scene6_tear_down() {
    dos_free(texture_b_block);
    dos_free(texture_a_block);
    dos_free(work_block);
    dos_free(table_block);
    dos_free(dual_routine_block);
    dos_free(routine_block);
    dos_free(clear_span_block);
}

void scene6() {
    scene6_set_up();
    // Escape is tested before a frame begins, so a started frame is finished and tear-down runs
    // either way.
    while (!scene_escape_pressed() && scene6_frame()) {
    }
    scene6_tear_down();
}
