// The sound layer's outer shell: device choice, and sound set-up, start and stop. The frame's
// clock is in sound/retrace_clock.h.
#pragma once
#include <cstdint>

#include "sound/retrace_clock.h"

// device_code values.
constexpr uint16_t kDeviceNone = 0;
constexpr uint16_t kDeviceSoundBlaster = 1;  // the whole family, the 16 included
constexpr uint16_t kDeviceGravis = 3;

constexpr uint32_t kHighestRate = 41000;
constexpr uint16_t kFramesPerSecond = 70;  // samples_per_frame = mix rate / 70

// Set by sound_setup.
extern uint16_t device_code;
extern uint16_t card_port;         // the Sound Blaster's base port
extern uint16_t card_dma_channel;  // the Sound Blaster's 8-bit DMA channel

// interrupt_line is taken as the dialogue passes it; no card interrupt is used, so it is not kept.
uint16_t sound_setup(uint16_t device, uint16_t port, uint16_t interrupt_line, uint16_t dma_channel);

// Why sound cannot start: a rate above kHighestRate or without a card rate, a module the
// Sound Blaster path cannot mix (not 4 channels), a mixing loop without its step operands, or
// no memory for the output buffers.
enum class SoundFault : uint8_t { none, rate, channels, mixing_loop, memory };

// Everything of sound_start but the interrupt: the song state reset, the device started and, on
// the Sound Blaster family, the first frame's buffer mixed with the first player tick.
SoundFault sound_prepare(uint32_t rate);
// sound_prepare, then the retrace-locked interrupt of the device installed; 1 on success.
uint16_t sound_start(uint32_t rate);
void sound_stop();
