// Gravis Ultrasound driver: GF1 registers, on-board memory access for the loader, and the
// voice operations of the card's player binding (channel n plays on voice n).
#pragma once
#include <cstdint>

#include "pc/pc.h"

// Base port B (220h or 240h), stored by gus_detect.
extern uint16_t gus_port;
// The card's output rate with 14 active voices, set by sound_start.
constexpr uint32_t kGusOutputRate = 44100;
extern uint32_t gus_rate;

// GF1 register numbers the program writes.
constexpr uint8_t kGusVoiceControl = 0x00;
constexpr uint8_t kGusFrequency = 0x01;
constexpr uint8_t kGusStartHigh = 0x02;
constexpr uint8_t kGusEndHigh = 0x04;
constexpr uint8_t kGusCurrentVolume = 0x09;
constexpr uint8_t kGusCurrentHigh = 0x0A;
constexpr uint8_t kGusPan = 0x0C;
constexpr uint8_t kGusRampControl = 0x0D;
constexpr uint8_t kGusActiveVoices = 0x0E;
constexpr uint8_t kGusDramLow = 0x43;
constexpr uint8_t kGusDramHigh = 0x44;
constexpr uint8_t kGusReset = 0x4C;

void gus_write8(uint8_t reg, uint8_t value);
void gus_write16(uint8_t reg, uint16_t value);
void gus_select_voice(uint8_t voice);

// On-board memory, one byte at a 24-bit address.
void gus_poke(uint32_t address, uint8_t value);
uint8_t gus_peek(uint32_t address);
// Copies n bytes from main memory to consecutive on-board addresses from address on, with
// interrupts disabled (the previous interrupt state comes back afterwards). n = 0 copies nothing.
void gus_upload(FarPtr source, uint32_t address, uint32_t n);

// Writes the address pair for an on-board address starting at register 02h, 04h or 0Ah:
// first register (address >> 7), second (address << 9), both 16 bits.
void gus_set_address(uint8_t reg, uint32_t address);
// Register values as the program computes them (exposed so they can be checked).
uint16_t gus_frequency_value(uint16_t period);
uint16_t gus_volume_value(uint16_t volume);
// For the selected voice. Period 0 writes nothing; volumes above 64 play as 64.
void gus_set_frequency(uint16_t period);
void gus_set_volume(uint16_t volume);

// 1 when the card's memory holds a byte written to it at that base port, else 0.
int gus_detect(uint16_t port);
void gus_reset();
// Sound start: 14 active voices, synthesiser running with output on and card interrupts off.
void gus_start_output();

// Device part of a note start for the selected voice, playing sample_table[sample] (its card
// start, loop start, end and looped flag): stop the voice, set its frequency, centre it, program
// start, end and current address and run it, looping or once. A sample without data (card end
// below card start) leaves the voice stopped.
void gus_voice_start(uint16_t sample, uint16_t period);
