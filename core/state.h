// Shared per-frame state: single bytes and words that the main flow and the two interrupt
// routines read and write directly.
#pragma once
#include <cstdint>

using Hook = void (*)();

extern uint8_t key_scancode;     // last byte read from the keyboard controller
extern uint8_t abort_requested;  // the viewer pressed Esc; never cleared
extern uint16_t retrace_ticks;   // frames since the waiter last cleared it
extern uint16_t frame_clock;     // the running scene's time base, counted by the fader
extern uint16_t display_start;   // display-memory offset of the page being drawn
extern uint16_t fade_first;      // first DAC entry of the fader's range
extern uint16_t fade_count;      // entries in the range, 0..256
extern uint8_t fade_steps;       // uploads still to do; 0 = idle
extern Hook frame_hook;          // called inside the vertical retrace
extern Hook scene_hook;          // the running scene's per-frame routine
extern uint16_t music_volume;    // master music volume 0..64

void empty_hook();

void keyboard_handler();
void install_keyboard_handler();
void restore_keyboard_handler();

// Wait helpers used by the main line and the scenes; each pass is one idle step.
void wait_ticks_then_clear();  // poll until retrace_ticks is non-zero, then clear it

constexpr uint8_t kScanEsc = 1;
