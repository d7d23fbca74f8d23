// Palette buffers, the per-frame fader and the DAC operations.
#pragma once
#include <cstdint>

extern uint8_t* dac_palette;     // 768 bytes, relative to fade_first
extern uint8_t* target_palette;  // 768 bytes, same layout

void palette_fader();
void read_dac(uint8_t* buffer, uint8_t first, uint16_t count);
void palette_step_to_dac(const uint8_t* source, const uint8_t* target, uint8_t first,
                         uint16_t count, uint8_t step);
void set_dac_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
