// The distance-lit ring: a surface of revolution of 200 quadrilaterals flying in from the left
// over the title card, every pixel coloured by its squared distance from a point in front of
// the ring's final centre.
#pragma once
#include <cstdint>

constexpr int kScene2Slots = 10;   // points of the cross-section
constexpr int kScene2Slices = 20;  // turns of 18 degrees about the axis
constexpr int kScene2Vertices = kScene2Slots * kScene2Slices;
constexpr int kScene2Faces = kScene2Slots * kScene2Slices;
constexpr int16_t kScene2Depth = 600;      // tz of the ring, never changes
constexpr int16_t kScene2GlowDepth = 221;  // the glowing point lies this far in front of it
constexpr uint16_t kScene2FadeTick = 700;
constexpr uint16_t kScene2LastTick = 828;

// Buffers of the scene, allocated at set-up and released at the end. Vertex v is
// scene2_vertices[3 v .. 3 v + 2]; face f is scene2_faces[4 f .. 4 f + 3].
extern int16_t* scene2_vertices;
extern uint16_t* scene2_faces;
extern int16_t* scene2_camera_x;
extern int16_t* scene2_camera_y;
extern int16_t* scene2_camera_z;
extern int16_t* scene2_screen_x;
extern int16_t* scene2_screen_y;

// The cross-section from the sine tables: r[slot], h[slot].
void scene2_build_profile(int16_t* r, int16_t* h);
// The 200 vertices and the 200 faces into scene2_vertices and scene2_faces.
void scene2_build_ring();

// Allocates every buffer, builds the ring, squares_table and the squares column routine.
void scene2_allocate();
// Releases what scene2_allocate took.
void scene2_release();

// tx of the fly-in at tick t.
int16_t scene2_translation_x(uint16_t t);
// Camera points and screen points of all vertices for the translation (tx, 0, 600).
void scene2_transform_ring(int16_t tx, uint16_t a1, uint16_t a2, uint16_t a3);
// Face test and squares filler for every face in index order, into the page at page.
void scene2_draw_faces(uint16_t page);

// The parts of scene2(), in the order it runs them.
void scene2_set_up();
bool scene2_frame();
void scene2_hook();
void scene2_tear_down();
