// What several scenes share: the Esc check, the ring of three drawn pages and its flip, the
// two ways of waiting for a frame, the erase from the clean page, page fills, a picture
// written into the planes, starting a fade, the vertex work arrays and the faces of a ring.
#pragma once
#include <cstdint>

// The cube of scenes 1 and 6: x, y, z of its eight corners, 127 from the centre on each axis.
constexpr int kCubeVertexCount = 8;
extern const int16_t cube_vertex_table[kCubeVertexCount * 3];

// Esc is the last scan code: sets abort_requested and answers true.
bool scene_escape_pressed();

// Shows the finished page (start address written with interrupts off), waits for a frame by
// poll-then-clear (at once if drawing took longer) and answers the ring's next page: 0,
// 16,000, 32,000, then 0 again; the fourth page is the clean one.
uint16_t flip_ring_page(uint16_t page);

// Clear, then poll: always waits for a fresh frame.
void wait_fresh_frame();

// The erase rectangle of the page at display_start gets back what the clean page holds there,
// four pixels per byte through the latches.
void erase_from_clean_page();

// Every byte from first up to end (exclusive, up to 65,536) in all four planes.
void fill_planes(uint16_t first, uint32_t end, uint8_t colour);
void clear_page(uint16_t page);

// A 320 x 200 linear picture into page 0, one column (and so one plane) at a time.
void picture_to_planes(const uint8_t* picture);

// Starts a fade: the range first, then fade_steps, each with one store, so the interrupt never
// sees the new count of uploads over the old range.
void start_fade(uint16_t first, uint16_t count, uint8_t uploads);

// One upload of dac_palette over the fader's range as it stands, waited for.
void upload_palette_once();

// The five word arrays of a scene's vertex work, n words each, laid end to end from work in
// the order given.
void carve_vertex_work(int16_t* work, uint16_t n, int16_t*& first, int16_t*& second,
                       int16_t*& third, int16_t*& fourth, int16_t*& fifth);

// The quads of a ring of segments copies of a slots-point cross-section (vertex slots * s + i):
// slot-major, face i, s = (s, i + 1), (s + 1, i + 1), (s + 1, i), (s, i), wrapping at the last
// slot and segment.
void build_ring_faces(uint16_t* faces, int slots, int segments);
