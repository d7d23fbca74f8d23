#include "scenes/scene2.h"

#include "core/state.h"
#include "display/copy.h"
#include "display/palette.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "render/polygon.h"
#include "scenes/scenes.h"

namespace {

// dac_palette and target_palette are relative to entry 0 for the whole scene. Entries
// 65..159: beyond the glow's reach everything is black.
void blacken_far_colours() {
    for (int i = 3 * 65; i < 3 * 160; ++i) dac_palette[i] = 0;
}

// Entries 1..64: warm white at the glowing point down to almost black. Entry 0 and
// 160..255 keep what the title card left.
void build_glow_ramp() {
    for (int i = 0; i < 64; ++i) {
        uint8_t* entry = dac_palette + 3 * (1 + i);
        entry[0] = uint8_t(63 - i);
        entry[1] = uint8_t(48 - (100 * i) / 132);
        entry[2] = uint8_t(36 - (100 * i) / 175);
    }
}

// The page drawn two frames ago gets back the rectangle drawn into it then, from the clean
// page, four pixels per byte through the latches.
void erase_new_page() {
    set_map_mask(0x0F);
    set_write_mode(1);
    const uint16_t count = uint16_t(erase_right - erase_left + 1);
    for (uint16_t row = erase_top; row < erase_end; ++row) {
        const uint16_t offset = uint16_t(80 * row + erase_left);
        copy_video_bytes(uint16_t(kCleanPage + offset), uint16_t(display_start + offset), count);
    }
    set_write_mode(0);
}

}  // namespace

void scene2_hook() {
    if (frame_clock != kScene2FadeTick) return;
    fade_first = 0;
    fade_count = 255;
    fade_steps = 63;
}

void scene2() {
    scene2_allocate();
    set_map_mask(0x0F);
    blacken_far_colours();
    scene_hook = scene2_hook;
    frame_clock = 0;
    build_glow_ramp();
    // One upload shows entries 0..159: the ramp, the black and what the title card uses.
    fade_first = 0;
    fade_count = 160;
    fade_steps = 1;
    while (fade_steps != 0) idle_step();
    for (int i = 0; i < 768; ++i) target_palette[i] = 0;

    for (;;) {
        if (key_scancode == kScanEsc) {
            abort_requested = 1;
            break;
        }
        dirty_rectangle_bookkeeping();
        // The clock is read afresh for each value, as the interrupt may tick in between.
        const int16_t tx = scene2_translation_x(frame_clock);
        const uint16_t a1 = uint16_t((3 * frame_clock) % 360);
        const uint16_t a2 = uint16_t(frame_clock % 360);
        const uint16_t a3 = uint16_t((frame_clock / 2) % 360);
        scene2_transform_ring(tx, a1, a2, a3);
        scene2_draw_faces(display_start);

        show_page();
        wait_ticks_then_clear();
        display_start = uint16_t(display_start + kPageBytes);
        if (display_start == kCleanPage) display_start = 0;
        erase_new_page();
        if (frame_clock > kScene2LastTick) break;
    }
    scene2_release();
}
