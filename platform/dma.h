// 8237 DMA controller, channels 0..3 (8-bit), as the Sound Blaster stand-in uses it: address,
// count and page registers through the byte flip-flop, single mask, mode, and single byte
// transfers from conventional memory for the device wired to a channel.
#pragma once
#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace platform {

class Dma8237 final : public Device {
public:
    static constexpr int kChannels = 4;

    struct Channel {
        uint16_t base_address = 0;
        uint16_t current_address = 0;
        uint16_t base_count = 0;  // transfers - 1
        uint16_t current_count = 0;
        uint8_t page = 0;  // physical address bits 23..16
        uint8_t mode = 0;
        bool masked = true;  // every channel is masked after reset
        bool terminal_count = false;
    };

    explicit Dma8237(Machine& machine);

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;
    // Not a sound source, but the card reads through it: claiming audio makes the machine bring
    // the card's output up to the present before any register of the controller changes.
    bool has_audio() const override { return true; }

    const Channel& channel(int c) const { return channels_[c & 3]; }
    bool flip_flop_high() const { return flip_flop_high_; }

    // One read transfer (memory to device) for the device on channel c: false when the channel
    // is masked or not programmed for reading. The address steps inside its 64 KB page; after
    // the transfer that takes the count past 0 the channel masks itself (or reloads in
    // auto-initialise mode).
    bool read_transfer(int c, uint8_t& value);

private:
    static int channel_of_page_port(uint16_t port);

    Machine& machine_;
    std::array<Channel, kChannels> channels_{};
    bool flip_flop_high_ = false;
    uint8_t status_ = 0;
};

}  // namespace platform
