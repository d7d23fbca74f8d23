#include "sound/sb.h"

#include "sound/mixer.h"
#include "sound/retrace_clock.h"

OutputBuffer output_buffers[2];
uint16_t output_buffer_index = 0;
uint16_t dma_length = 0;

namespace {

constexpr uint16_t kDspResetPort = 0x06;
constexpr uint16_t kDspReadData = 0x0A;
constexpr uint16_t kDspWrite = 0x0C;
constexpr uint8_t kDspBusy = 0x80;
constexpr uint8_t kDspReady = 0xAA;
constexpr uint8_t kDspTimeConstant = 0x40;
constexpr uint8_t kDspSingleCycleOutput = 0x14;
constexpr uint16_t kResetRetries = 100;
// A DSP takes a few microseconds per byte; one still busy after this many polls has gone
// away, and the byte is written regardless rather than hanging the retrace interrupt.
constexpr uint16_t kBusyPolls = 1000;

constexpr uint16_t kDmaAddressPort[4] = {0x00, 0x02, 0x04, 0x06};
constexpr uint16_t kDmaCountPort[4] = {0x01, 0x03, 0x05, 0x07};
constexpr uint16_t kDmaPagePort[4] = {0x87, 0x83, 0x81, 0x82};
constexpr uint16_t kDmaSingleMask = 0x0A;
constexpr uint16_t kDmaMode = 0x0B;
constexpr uint16_t kDmaClearFlipFlop = 0x0C;
constexpr uint8_t kDmaMaskBit = 0x04;
// Single transfer, address increment, no auto-initialisation, read (memory to card).
constexpr uint8_t kDmaModeSingleRead = 0x48;

void reset_pulse(uint16_t port) {
    port_out8(uint16_t(port + kDspResetPort), 1);
    pit_delay();
    port_out8(uint16_t(port + kDspResetPort), 0);
    pit_delay();
}

}  // namespace

int dsp_reset(uint16_t port) {
    uint16_t attempts_left = kResetRetries;
    reset_pulse(port);
    while (port_in8(uint16_t(port + kDspReadData)) != kDspReady) {
        if (attempts_left == 0) break;
        reset_pulse(port);
        --attempts_left;
    }
    // An answer after the last pulse comes too late to count.
    return attempts_left != 0 ? 1 : 0;
}

void dsp_command(uint16_t port, uint8_t value) {
    const uint16_t write = uint16_t(port + kDspWrite);
    for (uint16_t polls = 0; polls < kBusyPolls && (port_in8(write) & kDspBusy); ++polls)
        idle_step();
    port_out8(write, value);
}

void dsp_set_rate(uint16_t port, uint32_t rate) {
    if (rate == 0) return;
    const uint8_t t = uint8_t(256 - 1000000 / rate);
    dsp_command(port, kDspTimeConstant);
    dsp_command(port, t);
}

void dsp_start_block(uint16_t port, uint16_t n) {
    const uint16_t last = uint16_t(n - 1);
    dsp_command(port, kDspSingleCycleOutput);
    dsp_command(port, uint8_t(last));
    dsp_command(port, uint8_t(last >> 8));
}

void dma_channel_on(uint16_t channel, uint16_t flag) {
    const uint16_t c = channel & 3;
    port_out8(kDmaSingleMask, uint8_t(c + (flag == 1 ? 0 : kDmaMaskBit)));
    port_out8(kDmaMode, uint8_t(kDmaModeSingleRead + c));
}

void dma_set_address(uint16_t channel, const OutputBuffer& buffer) {
    const uint16_t c = channel & 3;
    port_out8(kDmaClearFlipFlop, 0);
    port_out8(kDmaAddressPort[c], uint8_t(buffer.offset));
    port_out8(kDmaAddressPort[c], uint8_t(buffer.offset >> 8));
    port_out8(kDmaPagePort[c], buffer.page);
}

void dma_set_count(uint16_t channel, uint16_t n) {
    const uint16_t c = channel & 3;
    const uint16_t last = uint16_t(n - 1);
    port_out8(kDmaClearFlipFlop, 0);
    port_out8(kDmaCountPort[c], uint8_t(last));
    port_out8(kDmaCountPort[c], uint8_t(last >> 8));
}

void sb_play_buffer(uint16_t port, uint16_t channel) {
    dma_channel_on(channel, 0);
    dma_set_address(channel, output_buffers[output_buffer_index]);
    dma_set_count(channel, dma_length);
    dma_channel_on(channel, 1);
    dsp_start_block(port, dma_length);
}

uint32_t dsp_card_rate(uint32_t requested_rate) {
    if (requested_rate == 0) return 0;
    const uint32_t d = 1000000 / requested_rate;
    // d is 256 - time constant: it must be 1..256 for the constant to fit a byte.
    if (d == 0 || d > 256) return 0;
    return 1000000 / d;
}

FarPtr output_buffer_far(const OutputBuffer& buffer) {
    const uint32_t linear = uint32_t(buffer.page) << 16 | buffer.offset;
    return FarPtr{uint16_t(linear >> 4), uint16_t(linear & 15)};
}

uint8_t* current_output_buffer() {
    return far_address(output_buffer_far(output_buffers[output_buffer_index]));
}

void select_output_buffer(uint16_t index) {
    output_buffer_index = index & 1;
    mix_buffer = output_buffer_far(output_buffers[output_buffer_index]);
}

void place_output_buffers(uint32_t block_linear, uint16_t samples_per_frame) {
    const uint8_t page = uint8_t(block_linear >> 16);
    const uint16_t o = uint16_t(block_linear);
    // The 8237 cannot carry a transfer into the next 64 KB page: when two buffers from o would
    // cross it, both move to the start of the next page, which still lies inside the block.
    if (int32_t(0xFFFE) - 2 * int32_t(samples_per_frame) < int32_t(o)) {
        output_buffers[0] = OutputBuffer{uint8_t(page + 1), 0};
        output_buffers[1] = OutputBuffer{uint8_t(page + 1), samples_per_frame};
    } else {
        output_buffers[0] = OutputBuffer{page, o};
        output_buffers[1] = OutputBuffer{page, uint16_t(o + samples_per_frame)};
    }
    select_output_buffer(0);
}

int sb_buffer_setup(uint16_t samples_per_frame) {
    const FarPtr block = dos_alloc(uint32_t(samples_per_frame) * 4 + 16);
    if (far_is_null(block)) return 0;
    place_output_buffers(far_linear(block), samples_per_frame);
    return 1;
}
