/*
 * Moves palette components toward a target and sends them to the VGA DAC, whose data port takes
 * red, green and blue in turn and advances the entry by itself. The fader alternates on
 * frame_clock: even frames change dac_palette in memory, odd frames upload it and use up one of
 * fade_steps.
 */
#include "display/palette.h"

#include "core/state.h"
#include "display/vga.h"
#include "pc/pc.h"

uint8_t* dac_palette = nullptr;
uint8_t* target_palette = nullptr;

void palette_fader() {
    ++frame_clock;
    if (fade_steps == 0) return;
    const uint16_t n = uint16_t(3 * fade_count);
    if ((frame_clock & 1) == 0) {
        // Step frame: every component one unit toward the target; nothing reaches the DAC.
        for (uint16_t i = 0; i < n; ++i) {
            if (target_palette[i] > dac_palette[i]) ++dac_palette[i];
            else if (target_palette[i] < dac_palette[i]) --dac_palette[i];
        }
        return;
    }
    port_out8(kDacWriteIndex, uint8_t(fade_first));  // only the low 8 bits reach the DAC
    for (uint16_t i = 0; i < n; ++i) port_out8(kDacData, dac_palette[i]);
    --fade_steps;
}

void read_dac(uint8_t* buffer, uint8_t first, uint16_t count) {
    port_out8(kDacReadIndex, first);
    for (uint32_t i = 0; i < 3u * count; ++i) buffer[i] = port_in8(kDacData);
}

void palette_step_to_dac(const uint8_t* source, const uint8_t* target, uint8_t first,
                         uint16_t count, uint8_t step) {
    uint8_t working[768];
    port_out8(kDacWriteIndex, first);
    const uint32_t n = 3u * count;
    for (uint32_t i = 0; i < n; ++i) {
        // Widened to int so that a step past zero still clamps: source 3, target 0 and step 5 give
        // -2, hence 0.
        const int s = source[i], t = target[i];
        int r = 0;
        if (s <= t) r = s + step > t ? t : s + step;
        else r = s - step < t ? t : s - step;
        working[i] = uint8_t(r);
    }
    // The values are ready before the wait, which leaves the retrace to the port writes.
    wait_vertical_retrace();
    for (uint32_t i = 0; i < n; ++i) port_out8(kDacData, working[i]);
}

void set_dac_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    port_out8(kDacWriteIndex, index);
    port_out8(kDacData, red);
    port_out8(kDacData, green);
    port_out8(kDacData, blue);
}
