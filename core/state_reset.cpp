#include "core/demo.h"
#include "core/state.h"
#include "core/tables.h"
#include "render/polygon.h"
#include "sound/player.h"

// The values the program starts with; the show itself begins with exactly these, so this
// changes nothing of it, while tests run scene after scene on fresh machines.
void reset_demo_state() {
    key_scancode = 0;
    abort_requested = 0;
    retrace_ticks = 0;
    frame_clock = 0;
    display_start = 0;
    fade_first = 0;
    fade_count = 256;
    fade_steps = 0;
    frame_hook = empty_hook;
    scene_hook = empty_hook;
    music_volume = 64;

    // The tables live in the machine's memory and are built again for each machine.
    sine_table = cosine_table = nullptr;
    sine_table_127 = cosine_table_127 = nullptr;
    sqrt_table = nullptr;

    dirty_top = dirty_bottom = 0;
    dirty_left = dirty_right = 0;
    prev_dirty_top = prev_dirty_bottom = 0;
    prev_dirty_left = prev_dirty_right = 0;
    erase_top = erase_end = 0;
    erase_left = erase_right = 0;

    player_init();
}
