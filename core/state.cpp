/*
 * Gives the shared state its starting values; the wait helper zeroes retrace_ticks rather than
 * subtracting one, so surplus ticks are dropped.
 */
#include "core/state.h"

#include "pc/pc.h"

uint8_t key_scancode = 0;
uint8_t abort_requested = 0;
uint16_t retrace_ticks = 0;
uint16_t frame_clock = 0;
uint16_t display_start = 0;
uint16_t fade_first = 0;
uint16_t fade_count = 256;
uint8_t fade_steps = 0;
Hook frame_hook = empty_hook;
Hook scene_hook = empty_hook;
uint16_t music_volume = 64;

void empty_hook() {}

void wait_ticks_then_clear() {
    while (retrace_ticks == 0) idle_step();
    retrace_ticks = 0;
}
