// The unchained 320 x 200 mode, its registers and page flipping.
#pragma once
#include <cstdint>

constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint16_t kGraphicsIndex = 0x3CE;
constexpr uint16_t kGraphicsData = 0x3CF;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;

constexpr uint8_t kSeqMapMask = 2;
constexpr uint8_t kGcMode = 5;
constexpr uint8_t kGcBitMask = 8;
constexpr uint8_t kInputStatusRetrace = 0x08;

constexpr uint16_t kPageBytes = 16000;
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
