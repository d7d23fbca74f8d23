// The first scene: a cube carrying the rose on all six faces flies from beyond the right edge
// to beyond the left edge over the title card while the card fades in from black.
#pragma once
#include <cstdint>

#include "render/transform.h"
#include "scenes/kit.h"

constexpr int kScene1VertexCount = kCubeVertexCount;
constexpr int kScene1FaceBytes = 78;       // six faces of four corners (vertex, u, v) and FFh
constexpr int kScene1WorkVertices = 21;    // room in each per-vertex work array
constexpr uint16_t kScene1LastTick = 575;  // the first frame that ends above it ends the scene
constexpr uint16_t kScene1TextureBytes = 26624;  // 104 rows of 256 bytes

// Corner bytes are read as signed: a negative vertex byte ends a face.
extern const uint8_t scene1_cube_faces[kScene1FaceBytes];

// Starts the 64-step fade of entries 0..254 when frame_clock is 1.
void scene1_hook();

// Where the cube's centre stands at tick t: (560 - 2 t, 0, 1076).
Vec16 scene1_translation(uint16_t t);

// The parts of scene1(), in the order it runs them.
void scene1_set_up();
// Draws the cube as it stands at tick t into the page at page; the set-up must have run.
// Returns the faces that passed the face test, bit f for face f.
uint8_t scene1_draw_cube(uint16_t t, uint16_t page);
bool scene1_frame();
void scene1_tear_down();

// textured_column_polygon on the fixed column tables and always with the single-store
// routine, the only one this scene builds; column_store_mode is left as it was.
void scene1_textured_polygon(int16_t n, const int16_t* xs, const int16_t* ys, const int16_t* us,
                             const int16_t* vs, uint16_t page);
