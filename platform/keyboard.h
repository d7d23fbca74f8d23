// Keyboard controller: set-1 scan codes one byte at a time on port 60h with IRQ 1, system
// control port B at 61h, status at 64h.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/machine.h"

namespace platform {

class Keyboard final : public Device {
public:
    // A byte takes about a millisecond over the keyboard's serial line.
    static constexpr Picos kByteInterval = kPicosPerSecond / 1000;

    explicit Keyboard(Machine& machine);
    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;
    Picos next_event(Picos now) override;
    void advance(Picos now) override;

    void press(uint8_t make_code);    // make code now
    void release(uint8_t make_code);  // break code (make + 80h)
    // The break code now, or, for a key pressed since the last frame was shown, once the next
    // one is: a program that looks at the last scan code once a frame sees every tap.
    void tap_release(uint8_t make_code);
    void send(uint8_t byte);
    uint8_t port_b() const { return port_b_; }
    bool output_full() const { return output_full_; }
    uint64_t acknowledges() const { return acknowledges_; }

private:
    void deliver(Picos now);

    Machine& machine_;
    std::deque<uint8_t> queue_;
    uint8_t data_ = 0;
    bool output_full_ = false;
    Picos next_delivery_ = 0;
    uint8_t port_b_ = 0x00;
    uint64_t acknowledges_ = 0;
    std::array<uint64_t, 128> pressed_in_frame_{};  // frames shown before each key's last press
    std::vector<uint8_t> held_breaks_;
    uint64_t held_in_frame_ = 0;
};

}  // namespace platform
