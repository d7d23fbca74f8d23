// Sound Blaster family driver: the DSP (reset, time constant, single-cycle 8-bit DMA blocks)
// and the 8237 channel that feeds it, plus the two output buffers the mixer fills in turn.
#pragma once
#include <cstdint>

#include "pc/pc.h"

// A buffer as the DMA controller sees it: physical page (address bits 19..16) and the 16-bit
// offset inside that page. A buffer never crosses into the next page.
struct OutputBuffer {
    uint8_t page = 0;
    uint16_t offset = 0;
};

extern OutputBuffer output_buffers[2];
// 0 or 1: the buffer the mixer fills next and the next retrace plays.
extern uint16_t output_buffer_index;
// Samples the card plays per frame: samples_per_frame - 2.
extern uint16_t dma_length;

// Far pointer to a buffer (segment from page and offset), and the host address of the
// current buffer, where the mixer writes samples_per_frame unsigned 8-bit samples.
FarPtr output_buffer_far(const OutputBuffer& buffer);
uint8_t* current_output_buffer();
// Makes buffer 0 or 1 current and points the mixer's mix_buffer at it.
void select_output_buffer(uint16_t index);

// 1 when a DSP answered the reset at that port with AAh, 0 after 101 unanswered pulses.
int dsp_reset(uint16_t port);
// Waits until the DSP's write buffer is free, then writes the byte to port + 0Ch.
void dsp_command(uint16_t port, uint8_t value);
// Time constant 256 - 1000000 / rate through command 40h.
void dsp_set_rate(uint16_t port, uint32_t rate);
// Command 14h: one 8-bit single-cycle DMA block of n samples (n >= 1).
void dsp_start_block(uint16_t port, uint16_t n);

constexpr uint8_t kDspSpeakerOn = 0xD1;
constexpr uint8_t kDspSpeakerOff = 0xD3;

// The card's DMA channel (0..3): flag 1 unmasks, 0 masks; the mode is set again either way.
void dma_channel_on(uint16_t channel, uint16_t flag);
void dma_set_address(uint16_t channel, const OutputBuffer& buffer);
void dma_set_count(uint16_t channel, uint16_t n);

// The retrace's part: the current buffer's dma_length samples through the channel to the DSP
// at port, as one single-cycle block.
void sb_play_buffer(uint16_t port, uint16_t channel);

// The card's real rate for a requested one, 1000000 / (1000000 / rate); 0 for rates whose
// time constant does not fit a byte (below 3892 Hz, 0 included).
uint32_t dsp_card_rate(uint32_t requested_rate);

// Places the two buffers of samples_per_frame bytes in a block of samples_per_frame * 4 + 16
// bytes starting at the linear address block_linear (both inside one 64 KB page) and makes
// buffer 0 current.
void place_output_buffers(uint32_t block_linear, uint16_t samples_per_frame);
// Allocates the block and places the buffers; 0 when the allocation fails.
int sb_buffer_setup(uint16_t samples_per_frame);
