/*
 * Carries the show from the dialogue to the return to text mode. The order matters: the palette
 * buffers must exist before the first fade, and the tables before the scenes. From sound_start on,
 * time comes from an interrupt that runs frame_hook, and code here waits by polling retrace_ticks.
 */
#include "core/demo.h"
#include "core/dialogue.h"
#include "core/scene_order.h"
#include "core/state.h"
#include "core/tables.h"
#include "display/palette.h"
#include "display/picture.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "scenes/scenes.h"
#include "sound/module.h"
#include "sound/sound.h"

namespace {

void locate_and_load_module() {
    const char* path = dos_program_path();
    const int handle = dos_open(path);
    if (handle < 0) return;  // without its own file the show plays on without music
    const int32_t length = dos_file_length(handle);
    dos_close(handle);
    // The module is the file's last 80,264 bytes.
    load_module(path, uint32_t(length) - kModuleBytes);
}

void fade_text_screen() {
    // Uploads each step itself, since the fader is not yet hooked in.
    read_dac(dac_palette, 0, 256);
    for (int i = 0; i < 768; ++i) target_palette[i] = 0;
    for (uint8_t k = 0; k <= 62; ++k) palette_step_to_dac(dac_palette, target_palette, 0, 256, k);
}

}  // namespace

void final_fade() {
    read_dac(dac_palette, 0, 256);
    for (int i = 0; i < 768; ++i) target_palette[i] = 0;
    fade_first = 0;
    fade_count = 256;
    fade_steps = 63;
    // 64 passes of two ticks make 128 frames, and the volume drops by one a pass, from 64 to 0.
    // The test keeps the unsigned volume from wrapping when it starts lower.
    for (int pass = 0; pass < 64; ++pass) {
        retrace_ticks = 0;
        while (retrace_ticks < 2) idle_step();
        if (music_volume > 0) --music_volume;
    }
}

int demo_main() {
    reset_demo_state();
    set_picture_bank();
    const uint16_t rate = start_up_dialogue();
    locate_and_load_module();

    build_sqrt_table();
    build_sine_table();
    // Needs build_sine_table first, because it scales that table's entries.
    build_sine_table_127();
    install_keyboard_handler();
    build_picture_offsets();
    target_palette = far_address(dos_alloc(768));
    dac_palette = far_address(dos_alloc(768));

    fade_text_screen();
    set_unchained_mode();
    set_max_scan_line(1);

    frame_hook = palette_fader;
    if (sound_start(rate) != 1) {
        // Without the interrupt no frame would ever pass: go on silent on the same clock.
        sound_setup(kDeviceNone, 0, 7, 0);
        frame_hook = palette_fader;
        sound_start(rate);
    }

    for (const SceneRoutine scene : scene_sequence) {
        scene();
        // Esc skips the remaining scenes but not the fade and shutdown.
        if (abort_requested) break;
    }

    final_fade();
    sound_stop();
    screen_off();
    restore_keyboard_handler();
    wait_vertical_retrace();
    restore_text_mode();
    return 0;
}
