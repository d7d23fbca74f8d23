// The program's main line after the dialogue: module, tables, keyboard, fades, the graphics
// mode, the scenes in their order, and the orderly shutdown.
#pragma once
#include <cstdint>

constexpr uint32_t kModuleBytes = 80264;

// Runs the whole program on the current machine; returns the exit status of a normal end.
int demo_main();

// Puts the shared state, the tables' pointers, the dirty rectangles, the hooks and the
// player back to the values the program starts with.
void reset_demo_state();

// The final fade: picture to black over 126 frames, music down to 0 over 128.
void final_fade();
