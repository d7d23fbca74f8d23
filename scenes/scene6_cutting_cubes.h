// The sixth scene: two cubes textured with the rose and the ornamental letter fly in from
// both sides, pass through each other, swing back and end up sharing one centre, where they
// go on rotating and cut through each other. The repair pass copies the first cube back
// wherever it lies in front of the second; the palette brightens to white at the end.
#pragma once
#include <cstdint>

#include "render/interpenetration.h"
#include "scenes/kit.h"

constexpr int kScene6VertexCount = kCubeVertexCount;
constexpr int kScene6FaceBytes = 78;           // six faces of four corners (vertex, u, v) and FFh
constexpr int kScene6WorkVertices = 9;         // room in each per-vertex work array
constexpr int kScene6FaceRoom = 8;             // room for faces per cube
constexpr int kScene6FaceCorners = 4;          // room for corners per face
constexpr uint16_t kScene6LastTick = 832;      // the first frame that ends above it ends the scene
constexpr uint16_t kScene6BrightenTick = 800;  // scene6_hook opens the fader's range here
constexpr uint16_t kScene6EyeDistance = 1200;
constexpr uint16_t kScene6TextureRows = 100;
constexpr uint16_t kScene6TextureBytes = 25600;  // 100 rows of 256 bytes
constexpr uint16_t kScene6ColumnTableBytes = 400;
constexpr int kScene6TablePairs = 9;  // one per face of the first cube, then the scratch pair
constexpr uint16_t kScene6ClearSpanBytes = 42;
constexpr uint8_t kScene6StoreWord = 0xAB;  // the 16-bit string store the erase runs are made of
constexpr uint16_t kScene6Background = 0x1010;  // colour 16 in both bytes of a store

// One cube as the frame left it.
struct Scene6Cube {
    int16_t x = 0, y = 0, z = 0;
    uint16_t angle[3] = {0, 0, 0};
    int16_t matrix[9] = {};
    int16_t* camera_x = nullptr;  // rotated vertices plus the position
    int16_t* camera_y = nullptr;
    int16_t* camera_z = nullptr;
    int16_t* screen_x = nullptr;
    int16_t* screen_y = nullptr;
    int16_t face_count = 0;
    RepairFace faces[kScene6FaceRoom];
};
extern Scene6Cube scene6_cubes[2];

extern const uint8_t* scene6_rose_texture;    // the rose, colours 1..16: the first cube
extern const uint8_t* scene6_letter_texture;  // the letter, colours 17..255: the second cube
extern uint8_t* scene6_clear_span_routine;

// When frame_clock is 800 widens the fader's range to entries 1..255.
void scene6_hook();

// The parts of scene6(), in the order it runs them.
void scene6_set_up();
// Steps of one frame up to the repair, drawn into the page at display_start.
void scene6_draw_frame();
// Shows the page, waits for the next frame, turns to the other page and erases there what
// the previous frame drew.
void scene6_show_and_erase();
bool scene6_frame();
void scene6_tear_down();

// The frame's pieces, each reading frame_clock afresh.
void scene6_take_erase_rectangle();
void scene6_move_cubes();
void scene6_brighten();
void scene6_set_angles();
void scene6_transform_cube(Scene6Cube& cube);
void scene6_draw_cube(Scene6Cube& cube, int k, uint16_t page);

// Erases rows erase_top .. erase_end - 1 of the page at page from byte column erase_left on
// with the clear span routine: (erase_right - erase_left) div 2 + 1 stores of two bytes of
// colour 16 in all four planes. An empty rectangle erases nothing and patches nothing.
void scene6_erase(uint16_t page);
// The routine at routine run from its start: each store byte writes value's low and high
// bytes at destination and moves on by 2; the first other byte (the patched far return)
// ends it, and so does the end of the routine's 42 bytes.
void scene6_run_clear_span_routine(const uint8_t* routine, uint16_t destination, uint16_t value);
