/*
 * Keeps the register state of four DMA channels and hands out memory one byte at a time to the
 * device that asks. Port writes set a channel's address, count, page, mode and mask, and
 * read_transfer then uses these and advances the current address and count. One byte flip-flop
 * serves the address and count ports of all channels, for reads and writes alike, so a program
 * clears it before it sends a low and high byte pair.
 */
#include "platform/dma.h"

#include "platform/memory.h"

namespace platform {

namespace {
constexpr uint16_t kStatus = 0x08;  // read: terminal counts (bits 0..3), cleared by reading
constexpr uint16_t kSingleMask = 0x0A;
constexpr uint16_t kMode = 0x0B;
constexpr uint16_t kClearFlipFlop = 0x0C;
constexpr uint16_t kMasterClear = 0x0D;
constexpr uint16_t kClearMasks = 0x0E;
constexpr uint16_t kAllMasks = 0x0F;

constexpr uint8_t kModeTransferMask = 0x0C;
constexpr uint8_t kModeRead = 0x08;  // memory to device
constexpr uint8_t kModeAutoInit = 0x10;
constexpr uint8_t kModeDecrement = 0x20;
}  // namespace

Dma8237::Dma8237(Machine& machine) : machine_(machine) {
    machine_.claim(0x00, 0x0F, this);
    machine_.claim(0x81, 0x83, this);
    machine_.claim(0x87, 0x87, this);
}

int Dma8237::channel_of_page_port(uint16_t port) {
    switch (port) {
    case 0x87: return 0;
    case 0x83: return 1;
    case 0x81: return 2;
    case 0x82: return 3;
    default: return -1;
    }
}

uint8_t Dma8237::in8(uint16_t port) {
    // Ports 0..7 pair up by channel, even for address and odd for count: port 5 is the count of
    // channel 2.
    if (port < 0x08) {
        const Channel& ch = channels_[port >> 1];
        const uint16_t v = (port & 1) ? ch.current_count : ch.current_address;
        const uint8_t byte = flip_flop_high_ ? uint8_t(v >> 8) : uint8_t(v);
        flip_flop_high_ = !flip_flop_high_;
        return byte;
    }
    if (port == kStatus) {
        const uint8_t s = status_;
        // Reading consumes the terminal count bits, so a second read gives 0 until another channel
        // finishes.
        status_ = 0;
        return s;
    }
    const int page_channel = channel_of_page_port(port);
    if (page_channel >= 0) return channels_[page_channel].page;
    return 0xFF;
}

void Dma8237::out8(uint16_t port, uint8_t value) {
    if (port < 0x08) {
        Channel& ch = channels_[port >> 1];
        uint16_t& base = (port & 1) ? ch.base_count : ch.base_address;
        uint16_t& current = (port & 1) ? ch.current_count : ch.current_address;
        // Replaces one half and keeps the other: 34h then 12h gives 1234h. The current register is
        // reloaded from the base after either byte, so a write also restarts a channel that was
        // part way through.
        base = flip_flop_high_ ? uint16_t((base & 0x00FF) | value << 8)
                               : uint16_t((base & 0xFF00) | value);
        current = base;
        flip_flop_high_ = !flip_flop_high_;
        return;
    }
    const int page_channel = channel_of_page_port(port);
    if (page_channel >= 0) {
        channels_[page_channel].page = value;
        return;
    }
    switch (port) {
    // Bits 0..1 pick the channel and bit 2 is its new mask: 05h masks channel 1, 01h opens it.
    case kSingleMask: channels_[value & 3].masked = (value & 0x04) != 0; break;
    // The low two bits pick the channel: 59h sets channel 1 to read with auto-initialise.
    case kMode: channels_[value & 3].mode = value; break;
    case kClearFlipFlop: flip_flop_high_ = false; break;
    case kMasterClear:
        // Addresses, counts, pages and modes survive a master clear; a channel needs unmasking
        // before it transfers again.
        for (Channel& ch : channels_) ch.masked = true;
        flip_flop_high_ = false;
        status_ = 0;
        break;
    case kClearMasks:
        for (Channel& ch : channels_) ch.masked = false;
        break;
    case kAllMasks:
        for (int c = 0; c < kChannels; ++c) channels_[c].masked = (value >> c & 1) != 0;
        break;
    default: break;
    }
}

bool Dma8237::read_transfer(int c, uint8_t& value) {
    Channel& ch = channels_[c & 3];
    if (ch.masked || (ch.mode & kModeTransferMask) != kModeRead) return false;
    // Page 02h with address 1234h reads linear 21234h.
    value = machine_.memory().at(uint32_t(ch.page) << 16 | ch.current_address);
    // The address counter is 16 bits wide: it wraps inside the page, never carrying into it.
    ch.current_address = uint16_t(ch.current_address + ((ch.mode & kModeDecrement) ? -1 : 1));
    // Tested before the decrement, so a count of N gives N + 1 transfers, and 0 still gives one.
    if (ch.current_count-- == 0) {
        status_ |= uint8_t(1 << (c & 3));
        ch.terminal_count = true;
        if (ch.mode & kModeAutoInit) {
            ch.current_address = ch.base_address;
            ch.current_count = ch.base_count;
        } else {
            ch.masked = true;
        }
    }
    return true;
}

}  // namespace platform
