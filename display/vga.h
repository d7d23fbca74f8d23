// The unchained 320 x 200 mode, its registers and page flipping.
#pragma once
#include <cstdint>

#include "core/ports.h"

constexpr uint16_t kScreenWidth = 320;
constexpr uint16_t kScreenHeight = 200;
constexpr uint16_t kBytesPerRow = 80;  // four pixels per byte, one in each plane
constexpr uint16_t kPageBytes = 16000;
constexpr uint8_t kAllPlanes = 0x0F;  // Map Mask: all four planes
constexpr uint16_t kCleanPage = 48000;

void set_unchained_mode();
void set_max_scan_line(uint8_t value);
void set_display_start(uint16_t offset);
void wait_vertical_retrace();
void screen_off();
void screen_on();
void restore_text_mode();

// Inline register operations of the scenes.
void set_map_mask(uint8_t planes);  // Sequencer index 2
void set_write_mode(uint8_t mode);  // Graphics Controller index 5 bit 0, read-modify-write

// Shows the finished page at display_start (interrupts off around the start address).
void show_page();
