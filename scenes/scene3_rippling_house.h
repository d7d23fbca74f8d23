// The third scene: a house-shaped solid tumbling on black, every visible face filled with
// scrolling colour bands, shown and hidden row phase by row phase like a venetian blind. It
// keeps its own arithmetic at scale 100, its own tables and its own scan converter.
#pragma once
#include <cstdint>

constexpr int kScene3Vertices = 12;
constexpr int kScene3Faces = 11;
constexpr int16_t kScene3Rows = 200;
constexpr uint16_t kScene3WaveEntries = 2000;
constexpr int16_t kScene3SpanEmpty = -1;     // FFFFh in scene3_span_right: nothing recorded
constexpr uint16_t kScene3LastFrame = 1000;  // the frame that ends above it ends the scene
constexpr int16_t kScene3Distance = 200;     // added to every rotated depth

// sin(d) x 10,000 for d = 0..179, truncated.
extern const int16_t scene3_half_sine_10000[180];
// sin(angle) x 10,000 for any angle >= 0.
int16_t scene3_sine_10000(uint16_t angle);

extern int8_t scene3_sine_100[360];
extern int8_t scene3_cosine_100[360];
// 2,000 entries each in far memory while the scene runs; entries 0..558 are read.
extern int16_t* scene3_wave_a;
extern int16_t* scene3_wave_b;
extern uint16_t scene3_spin_angle_x[360];
extern uint16_t scene3_spin_angle_y[360];
extern uint16_t scene3_spin_angle_z[360];

// Per-row scan tables of the polygon being filled.
extern int16_t scene3_span_left[kScene3Rows];
extern int16_t scene3_span_right[kScene3Rows];
extern uint16_t scene3_edge_colour_left[kScene3Rows];
extern uint16_t scene3_edge_colour_right[kScene3Rows];

// Scene state; all 0 when the program starts and not reset by the scene.
extern uint16_t scene3_page;          // the page being drawn: 0, 16,000, 32,000
extern uint16_t scene3_spin_index;    // 0..359
extern uint16_t scene3_wave_phase_a;  // 0..359
extern uint16_t scene3_wave_phase_b;  // 0..359
extern int16_t scene3_reveal_level;   // -1..16: rows with y mod 16 above it are not drawn
extern uint16_t scene3_face;          // the face being scanned

// The object: x, y, z with y pointing down the screen; faces of four vertex indices (a
// triangle repeats its third), each with the centre of its colour band.
extern const uint8_t scene3_faces[kScene3Faces][4];
extern const uint8_t scene3_face_colour_base[kScene3Faces];

// The frame's rotated points (depth includes kScene3Distance) and screen points.
extern int16_t scene3_rotated[kScene3Vertices][3];
extern int16_t scene3_sx[kScene3Vertices];
extern int16_t scene3_sy[kScene3Vertices];

void scene3_build_sines();                       // scene3_sine_100, scene3_cosine_100
void scene3_fill_waves(int16_t* a, int16_t* b);  // kScene3WaveEntries each
void scene3_build_angles();
void scene3_set_palette();  // entries 64..255

// The parts of scene3(), in the order it runs them.
void scene3_set_up();
bool scene3_frame();
void scene3_hook();
void scene3_tear_down();

// The nine terms at scale 100 for the three angles.
void scene3_rotation(int16_t* m, uint16_t ax, uint16_t ay, uint16_t az);
// Rotates and projects every vertex into scene3_rotated, scene3_sx and scene3_sy.
void scene3_project(const int16_t* m);
bool scene3_face_visible(uint16_t face);

// Scan converter: one edge into the span and edge-colour tables of the current face.
void scene3_scan_edge(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t phase_a,
                      uint16_t phase_b);
// Fills face scene3_face from scene3_sx, scene3_sy into the page at page.
void scene3_fill_face(uint16_t phase_a, uint16_t phase_b, uint16_t page);
