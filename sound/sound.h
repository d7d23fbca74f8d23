// The sound layer's outer shell: device choice, the retrace-locked timer interrupt that is the
// show's one clock, and sound start and stop.
#pragma once
#include <cstdint>

constexpr uint16_t kDeviceNone = 0;
constexpr uint16_t kDeviceSoundBlaster = 1;
constexpr uint16_t kDeviceGravis = 3;

constexpr uint16_t kPitReload = 0x4140;  // 16704 counts: 14.0 ms, a little less than a frame
constexpr uint32_t kHighestRate = 41000;

extern uint16_t device_code;
extern uint16_t card_port;
extern uint16_t card_dma_channel;
extern uint16_t card_interrupt_line;

uint16_t sound_setup(uint16_t device, uint16_t port, uint16_t interrupt_line, uint16_t dma_channel);
uint16_t sound_start(uint32_t rate);
void sound_stop();

void retrace_isr();
void retrace_isr_sb();

void pit_delay();
void pit_restore();
void resync_dos_clock();
