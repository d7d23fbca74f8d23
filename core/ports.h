// The PC's ports and register indices as the program addresses them.
#pragma once
#include <cstdint>

// VGA.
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
constexpr uint8_t kInputStatusRetrace = 0x08;  // Input Status 1 bit 3: vertical retrace

// 8253 timer, channel 0.
constexpr uint16_t kPitChannel0 = 0x40;
constexpr uint16_t kPitControl = 0x43;
constexpr uint8_t kPitChannel0Mode2 = 0x34;  // channel 0, low then high byte, mode 2
constexpr uint8_t kPitChannel0Latch = 0x00;  // channel 0, latch the count

// 8259 interrupt controller.
constexpr uint16_t kPicCommand = 0x20;
constexpr uint8_t kPicEndOfInterrupt = 0x20;  // non-specific EOI

// Keyboard controller and system control port B.
constexpr uint16_t kKeyboardData = 0x60;
constexpr uint16_t kSystemControlB = 0x61;
constexpr uint8_t kKeyboardAcknowledge = 0x80;  // port B bit 7

// Interrupt vectors.
constexpr uint8_t kTimerVector = 8;     // IRQ 0
constexpr uint8_t kKeyboardVector = 9;  // IRQ 1
