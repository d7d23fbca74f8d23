// Palette buffers, the per-frame fader and the DAC operations.
#pragma once
#include <cstdint>

constexpr uint16_t kPaletteEntries = 256;
// fade_count for every entry but one: 0..254 from fade_first 0, 1..255 from fade_first 1.
constexpr uint16_t kFadeAllButOneEntry = kPaletteEntries - 1;

// fade_steps values. A full fade closes any gap of up to 62 units whatever the parity of
// frame_clock it starts on, and of 63 when it starts on a step frame.
constexpr uint8_t kFadeFullUploads = 63;
// One upload shows a prepared dac_palette within two frames (moved one unit toward the target
// first if the next frame is a step frame).
constexpr uint8_t kFadeOneUpload = 1;

extern uint8_t* dac_palette;     // 768 bytes, relative to fade_first
extern uint8_t* target_palette;  // 768 bytes, same layout

void palette_fader();
void read_dac(uint8_t* buffer, uint8_t first, uint16_t count);
void palette_step_to_dac(const uint8_t* source, const uint8_t* target, uint8_t first,
                         uint16_t count, uint8_t step);
void set_dac_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
