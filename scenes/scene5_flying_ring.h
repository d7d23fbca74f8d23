// The fifth scene: a flat-shaded ring of 20 segments with a D-shaped cross-section, lit by the
// point light, starts around the camera, pulls back, tumbles, turns half over and flies into
// the camera on a black screen. Its hook drives all the motion.
#pragma once
#include <cstdint>

constexpr int kRingSlots = 10;     // points of the cross-section
constexpr int kRingSegments = 20;  // copies of it, 18 degrees apart about the y axis
constexpr int kRingVertices = kRingSlots * kRingSegments;
constexpr int kRingFaces = kRingSlots * kRingSegments;
constexpr int kRingRows = 200;             // entries of each row edge table
constexpr uint16_t kScene5LastTick = 860;  // the first frame that starts above it ends the scene
constexpr uint8_t kRingFirstColour = 100;  // 50 entries of the purple ramp from here on

// Hook-driven state: the ring's three angles in degrees (0..360) and its depth; its translation
// is (0, 0, scene5_distance).
extern int16_t scene5_angle_a, scene5_angle_b, scene5_angle_c;
extern int16_t scene5_distance;

// The scene's storage while it runs: x, y, z of every vertex (vertex 10 s + i is slot i turned
// by segment s), four vertex numbers per face (entry 20 i + s), the two row edge tables.
extern uint16_t* scene5_ring_faces;
extern int16_t* scene5_row_left;
extern int16_t* scene5_row_right;

// Camera points and screen points of the last frame drawn.
extern int16_t scene5_camera_x[kRingVertices], scene5_camera_y[kRingVertices],
    scene5_camera_z[kRingVertices];
extern int16_t scene5_screen_x[kRingVertices], scene5_screen_y[kRingVertices];

// The cross-section, (r, y, 0) per slot, into the first ten vertices of out.
void scene5_build_ring_profile(int16_t* out);
// The profile, then each slot revolved through the 20 segments in place (segment 0 first).
void scene5_build_ring_vertices(int16_t* out);

// Advances the motion by one frame as frame_clock stands.
void scene5_hook();

// The parts of scene5(), in the order it runs them.
void scene5_set_up();
// Transforms and projects all vertices as the hook state stands now.
void scene5_transform();
// Draws the visible faces of the last transform into the page at page.
void scene5_draw_faces(uint16_t page);
bool scene5_frame();
void scene5_tear_down();

// One face's edge into the ring's row tables: as row_edge, with 32-bit clipping products, but an
// edge that is horizontal after clipping writes nothing.
void scene5_row_edge(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Fills the quadrilateral of four screen points in one colour. Its rows come from the points
// themselves, clamped to the screen, and no dirty rectangle is kept.
void scene5_fill_face(const int16_t* xs, const int16_t* ys, uint8_t colour, uint16_t page);
