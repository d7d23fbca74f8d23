// The fourth scene, in two passes of one call: a hexagonal pyramid carrying the leaves comes
// from far away and spins until it fades to black, then a rounded solid of 26 faces, shaded
// by depth in a blue-to-white ramp, bounces across the screen and back. It leaves the page
// at display_start black for the next scene.
#pragma once
#include <cstdint>

constexpr int kScene4PyramidVertices = 7;
constexpr int kScene4PyramidFaceBytes = 79;
constexpr int kScene4SolidVertices = 24;
constexpr int kScene4SolidFaceBytes = 338;
constexpr int kScene4WorkVertices = 51;       // room in each per-vertex work array
constexpr uint16_t kScene4TextureRows = 104;  // rows of 256 bytes from picture 4
constexpr uint16_t kScene4TextureBytes = kScene4TextureRows * 256;
constexpr uint16_t kScene4FadeTick = 700;
constexpr uint16_t kScene4PassChangeTick = 828;  // the first frame that ends above it changes
constexpr uint16_t kScene4ScreenOnAgainTick = 836;
constexpr uint16_t kScene4LastTick = 1268;  // the first frame that ends above it ends the scene
constexpr int16_t kScene4StartDepth = 3870;

// x, y, z of each vertex.
extern const int16_t scene4_pyramid_vertices[kScene4PyramidVertices * 3];
extern const int16_t scene4_solid_vertices[kScene4SolidVertices * 3];
// Faces of entries (vertex, u, v), read as signed bytes; a negative byte ends a face.
extern const uint8_t scene4_pyramid_faces[kScene4PyramidFaceBytes];
extern const uint8_t scene4_solid_faces[kScene4SolidFaceBytes];

// 0 in the pyramid's pass, 1 in the solid's.
extern uint16_t scene4_pass;
extern int16_t scene4_tx, scene4_ty, scene4_tz;
extern uint16_t scene4_a1, scene4_a2, scene4_a3;

// Starts the 63-step fade of entries 0..254 to black when frame_clock is 700.
void scene4_hook();

// The parts of scene4(), in the order it runs them.
void scene4_set_up();
void scene4_pass_set_up();
// The frame's motion at tick t, one step each (each reads its own tick).
void scene4_depth(uint16_t t);
void scene4_display(uint16_t t);
void scene4_path(uint16_t t);
void scene4_bounce(uint16_t t);
void scene4_angles(uint16_t t);
// Transforms the current object with the current angles and translation and draws its
// visible faces into the page at page.
void scene4_draw_object(uint16_t page);
// Clears the erase rectangle to colour 0 on the page at display_start.
void scene4_erase_page();
bool scene4_frame();
void scene4_tear_down();
