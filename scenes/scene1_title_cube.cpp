#include "scenes/scene1_title_cube.h"

#include "core/state.h"
#include "core/tables.h"
#include "display/copy.h"
#include "display/palette.h"
#include "display/picture.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "render/column_routine.h"
#include "render/polygon.h"
#include "render/textured_columns.h"
#include "render/transform.h"
#include "scenes/kit.h"
#include "scenes/scenes.h"

// Every face shows texels u 1..99, v 3..99, the rose's area of the texture.
const uint8_t scene1_cube_faces[kScene1FaceBytes] = {
    0, 1, 99, 1, 1, 3, 2, 99, 3, 3, 99, 99, 0xFF,  //
    3, 1, 99, 2, 1, 3, 5, 99, 3, 6, 99, 99, 0xFF,  //
    1, 1, 99, 4, 1, 3, 5, 99, 3, 2, 99, 99, 0xFF,  //
    0, 1, 99, 3, 1, 3, 6, 99, 3, 7, 99, 99, 0xFF,  //
    7, 1, 99, 4, 1, 3, 1, 99, 3, 0, 99, 99, 0xFF,  //
    6, 1, 99, 5, 1, 3, 4, 99, 3, 7, 99, 99, 0xFF,  //
};

namespace {

constexpr uint16_t kTextureRows = 104;
constexpr uint8_t kRosePicture = 2;
constexpr uint8_t kTitlePicture = 0;
constexpr int16_t kCubeStartX = 560;
constexpr int16_t kCubeDepth = 1076;

// The scene works on copies of its tables.
int16_t cube_vertices[kScene1VertexCount * 3];
uint8_t cube_faces[kScene1FaceBytes];

FarPtr work_block, texture_block, routine_block;
// Per-vertex work arrays.
int16_t* camera_x;
int16_t* camera_y;
int16_t* camera_z;
int16_t* screen_y;
int16_t* screen_x;
uint8_t* scene1_texture;

Vec16 halved_camera_point(int8_t vertex) {
    return halve_point(Vec16{camera_x[vertex], camera_y[vertex], camera_z[vertex]});
}

}  // namespace

void scene1_textured_polygon(int16_t n, const int16_t* xs, const int16_t* ys, const int16_t* us,
                             const int16_t* vs, uint16_t page) {
    active_column_top = column_top_y;
    active_column_bottom = column_bottom_y;
    const uint8_t mode = column_store_mode;
    column_store_mode = 1;  // the dual-store routine is not built in this scene
    textured_column_polygon(n, xs, ys, us, vs, page);
    column_store_mode = mode;
}

void scene1_set_up() {
    for (int i = 0; i < kScene1VertexCount * 3; ++i) cube_vertices[i] = cube_vertex_table[i];
    for (int i = 0; i < kScene1FaceBytes; ++i) cube_faces[i] = scene1_cube_faces[i];

    routine_block = dos_alloc(column_routine_size(ColumnTemplate::TextureSpan));
    texture_column_routine = far_address(routine_block);
    build_column_routine(texture_column_routine, ColumnTemplate::TextureSpan);

    work_block = dos_alloc(5 * kScene1WorkVertices * sizeof(int16_t));
    int16_t* work = reinterpret_cast<int16_t*>(far_address(work_block));
    carve_vertex_work(work, kScene1WorkVertices, camera_x, camera_y, camera_z, screen_y, screen_x);
    texture_block = dos_alloc(kScene1TextureBytes);
    scene1_texture = far_address(texture_block);
    const FarPtr picture_block = dos_alloc(kPicturePixels);
    uint8_t* picture = far_address(picture_block);
    screen_off();

    // Entries 0..16 of the palette are the rose's, 17..255 the title card's.
    fade_first = 0;
    fade_count = 17;
    load_picture(picture, target_palette, kRosePicture);
    for (uint16_t r = 0; r < kTextureRows; ++r)
        for (uint16_t c = 0; c < 256; ++c) scene1_texture[256 * r + c] = picture[320 * r + c];
    active_texture = scene1_texture + 512;  // texel (u, v) is row v + 2 of the picture
    fade_first = 17;
    fade_count = 239;
    load_picture(picture, target_palette + 51, kTitlePicture);
    picture_to_planes(picture);
    dos_free(picture_block);

    // One upload of black over the card's entries (a step frame first may leave them at 1).
    for (int i = 0; i < 768; ++i) dac_palette[i] = 0;
    upload_palette_once();

    set_map_mask(kAllPlanes);
    set_write_mode(1);
    copy_video_bytes(0, kPageBytes, kPageBytes);
    copy_video_bytes(0, 2 * kPageBytes, kPageBytes);
    copy_video_bytes(0, kCleanPage, kPageBytes);
    set_write_mode(0);

    screen_on();
    scene_hook = scene1_hook;
    frame_clock = 0;
}

Vec16 scene1_translation(uint16_t t) { return Vec16{int16_t(kCubeStartX - 2 * t), 0, kCubeDepth}; }

uint8_t scene1_draw_cube(uint16_t t, uint16_t page) {
    int16_t matrix[9];
    build_rotation_matrix(matrix, sine_table, uint16_t(2 * t) % 360, t % 360,
                          uint16_t(t / 2) % 360);
    const Vec16 translation = scene1_translation(t);
    for (int i = 0; i < kScene1VertexCount; ++i) {
        const Vec16 v{cube_vertices[3 * i], cube_vertices[3 * i + 1], cube_vertices[3 * i + 2]};
        const Vec16 c = transform_vertex(matrix, v, translation);
        camera_x[i] = c.x;
        camera_y[i] = c.y;
        camera_z[i] = c.z;
        screen_x[i] = project_sx(c.x, c.z);
        screen_y[i] = project_sy(c.y, c.z);
    }

    uint8_t drawn = 0;
    const int8_t* corner = reinterpret_cast<const int8_t*>(cube_faces);
    for (int face = 0; face < 6; ++face) {
        int16_t xs[4], ys[4], us[4], vs[4];
        int16_t n = 0;
        int8_t vertex[4] = {0, 0, 0, 0};
        for (; corner[0] >= 0; corner += 3) {
            if (n == 4) continue;  // the cube's faces have four corners
            vertex[n] = corner[0];
            xs[n] = screen_x[corner[0]];
            ys[n] = screen_y[corner[0]];
            us[n] = corner[1];
            vs[n] = corner[2];
            ++n;
        }
        ++corner;  // past the face's end byte
        const Vec16 p0 = halved_camera_point(vertex[0]);
        const Vec32 normal =
            face_normal_16(p0, halved_camera_point(vertex[1]), halved_camera_point(vertex[2]), 8);
        if (face_test(p0, normal, 0) <= 0) continue;
        scene1_textured_polygon(n, xs, ys, us, vs, page);
        drawn = uint8_t(drawn | 1 << face);
    }
    return drawn;
}

// One frame: the cube drawn into the page, the page shown, the next page erased; false when
// the scene's time is up.
bool scene1_frame() {
    dirty_rectangle_bookkeeping();
    // Read once: the translation and the three angles all belong to the same tick.
    scene1_draw_cube(frame_clock, display_start);
    display_start = flip_ring_page(display_start);
    erase_from_clean_page();
    return frame_clock <= kScene1LastTick;
}

void scene1_hook() {
    if (frame_clock != 1) return;
    start_fade(0, kFadeAllButOneEntry, kFadeFullUploads + 1);  // the card is in by about tick 129
}

void scene1_tear_down() {
    dos_free(work_block);
    dos_free(routine_block);
    dos_free(texture_block);
}

void scene1() {
    scene1_set_up();
    while (!scene_escape_pressed() && scene1_frame()) {
    }
    scene1_tear_down();
}
