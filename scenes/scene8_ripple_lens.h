// The last scene: a lens of 152 by 128 pixels slides in over the greetings card that the
// seventh scene leaves on the screen, wanders over it and slides out to the right. Inside an
// ellipse it shows the card displaced through a table whose offsets ripple in rings. Esc makes
// the lens leave at once instead of ending the show.
#pragma once
#include <cstdint>

constexpr int16_t kScene8LensRows = 128;
constexpr int16_t kScene8LensColumns = 152;
constexpr uint32_t kScene8PictureBlock = 64016;  // the picture starts at a paragraph inside it
constexpr uint16_t kScene8WanderUntil = 1400;    // a frame that ends above it starts the exit
constexpr uint8_t kScene8SlideOutFrames = 160;

// Offset, relative to the picture offset of the lens's top-left corner, of the picture pixel
// that lens pixel (column c, row r) shows; added modulo 65,536.
uint16_t scene8_lens_entry(int16_t r, int16_t c);

// The lens table of the running scene, row by row (null outside it).
extern uint16_t* scene8_lens_table;

// Lens position: left column on the screen and top row.
extern int16_t scene8_lens_x, scene8_lens_y;
extern uint8_t scene8_ending;
extern uint16_t scene8_ending_start;
extern uint8_t scene8_countdown;

// The picture byte the lens shows at 16-bit picture offset offset for a pixel on screen row
// row. Offsets past either end of the picture (the lens reaches up to three rows beyond it)
// show the nearest picture row in the same column.
uint16_t scene8_picture_offset(uint16_t offset, int16_t row);

// Moves the lens to where it stands at frame f (and counts the exit down).
void scene8_move(uint16_t f);

void scene8();

// The parts of scene8(), in the order it runs them.
void scene8_set_up();
bool scene8_frame();
void scene8_tear_down();
