#include "scenes/scene2_lit_ring.h"

#include "core/state.h"
#include "display/palette.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "render/polygon.h"
#include "scenes/kit.h"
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

}  // namespace

void scene2_set_up() {
    scene2_allocate();
    set_map_mask(kAllPlanes);
    blacken_far_colours();
    scene_hook = scene2_hook;
    frame_clock = 0;
    build_glow_ramp();
    // One upload shows entries 0..159: the ramp, the black and what the title card uses.
    fade_first = 0;
    fade_count = 160;
    upload_palette_once();
    for (int i = 0; i < 768; ++i) target_palette[i] = 0;
}

// One frame: the ring drawn into the page, the page shown, the next page erased; false when
// the scene's time is up.
bool scene2_frame() {
    dirty_rectangle_bookkeeping();
    // The clock is read afresh for each value, as the interrupt may tick in between.
    const int16_t tx = scene2_translation_x(frame_clock);
    const uint16_t a1 = uint16_t((3 * frame_clock) % 360);
    const uint16_t a2 = uint16_t(frame_clock % 360);
    const uint16_t a3 = uint16_t((frame_clock / 2) % 360);
    scene2_transform_ring(tx, a1, a2, a3);
    scene2_draw_faces(display_start);

    display_start = flip_ring_page(display_start);
    erase_from_clean_page();
    return frame_clock <= kScene2LastTick;
}

void scene2_hook() {
    if (frame_clock != kScene2FadeTick) return;
    start_fade(0, kFadeAllButOneEntry, kFadeFullUploads);
}

void scene2_tear_down() { scene2_release(); }

void scene2() {
    scene2_set_up();
    while (!scene_escape_pressed() && scene2_frame()) {
    }
    scene2_tear_down();
}
