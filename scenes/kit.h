// What several scenes share: the Esc check, the ring of three drawn pages and its flip, the
// two ways of waiting for a frame, the erase from the clean page, page fills and a picture
// written into the planes.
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
