// The seventh scene: a red hexagonal pyramid and a green cube (later a hexagonal prism that
// turns blue) rotate in front of the greetings card and cast shadows on it from a point light.
// Faces are flat colours from the light model; the two solids cut through each other exactly.
#pragma once
#include <cstdint>

#include "render/interpenetration.h"

constexpr int kScene7PyramidVertices = 7;
constexpr int kScene7PyramidFaceBytes = 31;  // seven faces
constexpr int kScene7CubeVertices = 8;
constexpr int kScene7CubeFaceBytes = 30;  // six faces
constexpr int kScene7PrismVertices = 12;
constexpr int kScene7PrismFaceBytes = 44;  // eight faces
constexpr int kScene7MaxVertices = 12;
constexpr int kScene7MaxFaces = 20;
constexpr int kScene7ScratchPair = 20;       // the row-table pair for object 1, shadows and repairs
constexpr uint16_t kScene7LastFrame = 1550;  // a frame that ends above it ends the scene
constexpr uint8_t kScene7Picture = 3;

// x, y, z of each vertex.
extern const int8_t scene7_hex_pyramid_vertices[kScene7PyramidVertices * 3];
extern const int8_t scene7_cube_vertices[kScene7CubeVertices * 3];
extern const int8_t scene7_hex_prism_vertices[kScene7PrismVertices * 3];
// Vertex indices; any negative byte (read as signed) closes a face.
extern const uint8_t scene7_hex_pyramid_faces[kScene7PyramidFaceBytes];
extern const uint8_t scene7_cube_faces[kScene7CubeFaceBytes];
extern const uint8_t scene7_hex_prism_faces[kScene7PrismFaceBytes];

struct Scene7Object {
    int16_t x = 0, y = 0, z = 0;
    int16_t matrix[9] = {};
    const int8_t* vertices = nullptr;
    int16_t vertex_count = 0;
    const uint8_t* face_bytes = nullptr;
    int16_t face_byte_count = 0;
    int16_t face_count = 0;  // faces walked in the last frame
    // Rotated vertices, room for 12 each.
    int16_t* rotated_x = nullptr;
    int16_t* rotated_y = nullptr;
    int16_t* rotated_z = nullptr;
    RepairFace faces[kScene7MaxFaces];
};

// Object 0 is the pyramid; object 1 the cube in phase 0, the prism from phase 1 on.
extern Scene7Object scene7_objects[2];
extern uint8_t scene7_phase;
extern uint16_t scene7_swing_offset;
extern int16_t scene7_last_swing_x;

// Darkens the polygon on the page: every pixel of its spans loses bit 5 of its colour index.
// Uses the active row tables; rows are clipped, columns only clamped.
void scene7_shadow_polygon(int16_t n, const int16_t* xs, const int16_t* ys, uint16_t page);

// The motion at the end of a frame drawn at frame fc: moves the solids and advances the
// phase. Returns 1 when the phase has just become 1 (the object choice must be made again),
// 2 when the scene ends, else 0.
int scene7_motion(uint16_t fc);

// The object choice for the current phase (set-up step 16 and the switch to phase 1).
void scene7_choose_objects();

// The parts of scene7(), in the order it runs them.
void scene7_set_up();
bool scene7_frame();
// Starts the white-to-picture fade at frame_clock 5 and the green-to-blue fade of the range
// set at the phase switch at frame_clock 780.
void scene7_hook();
void scene7_tear_down();
