/*
 * Scan codes wait in a queue and move one at a time into a single output byte, raising IRQ 1 for
 * each. The next one follows only after the program has read port 60h and the byte interval has
 * passed. Break codes of quick taps may be held outside the queue until advance sees that another
 * frame has been composed.
 */
#include "platform/keyboard.h"

#include "platform/pic.h"
#include "platform/vga.h"

namespace platform {

Keyboard::Keyboard(Machine& machine) : machine_(machine) {
    machine.claim(0x60, 0x60, this);
    machine.claim(0x61, 0x61, this);
    machine.claim(0x64, 0x64, this);
}

void Keyboard::send(uint8_t byte) {
    const Picos now = machine_.now();
    // After an idle spell the old delivery time lies in the past and is moved up to now; an
    // interval still running is kept.
    if (queue_.empty() && !output_full_ && next_delivery_ < now) next_delivery_ = now;
    queue_.push_back(byte);
    machine_.schedule_changed();
}

void Keyboard::press(uint8_t make_code) {
    pressed_in_frame_[make_code & 0x7F] = machine_.vga().frames_composed();
    send(make_code & 0x7F);
}

void Keyboard::release(uint8_t make_code) { send(uint8_t(make_code | 0x80)); }

void Keyboard::tap_release(uint8_t make_code) {
    const uint64_t shown = machine_.vga().frames_composed();
    // A key pressed and released at frame count 10 holds its break code until the count changes.
    if (!machine_.vga().graphics_mode() || pressed_in_frame_[make_code & 0x7F] != shown) {
        release(make_code);
        return;
    }
    held_breaks_.push_back(uint8_t(make_code | 0x80));
    held_in_frame_ = shown;
}

void Keyboard::deliver(Picos now) {
    if (output_full_ || queue_.empty() || now < next_delivery_) return;
    data_ = queue_.front();
    queue_.pop_front();
    output_full_ = true;
    machine_.pic().raise(1);
}

uint8_t Keyboard::in8(uint16_t port) {
    switch (port) {
    case 0x60:
        // Reading the byte empties the output buffer; the next byte follows a little later.
        if (output_full_) {
            // Later reads return the same byte until another is delivered.
            output_full_ = false;
            next_delivery_ = machine_.now() + kByteInterval;
            machine_.schedule_changed();
        }
        return data_;
    case 0x61: return port_b_;
    case 0x64: return output_full_ ? 0x1D : 0x1C;
    default: return 0xFF;
    }
}

void Keyboard::out8(uint16_t port, uint8_t value) {
    if (port == 0x61) {
        // Counts bit 7 falling: writing 80h and then 00h is one acknowledge.
        if ((port_b_ & 0x80) && !(value & 0x80)) ++acknowledges_;
        port_b_ = value;
    }
}

Picos Keyboard::next_event(Picos now) {
    // With the output byte unread, only a port read can start the next delivery, and that read
    // reschedules.
    if (output_full_ || queue_.empty()) return kNever;
    return next_delivery_ > now ? next_delivery_ : now;
}

void Keyboard::advance(Picos now) {
    // The VGA comes first on the clock: a frame shown at this moment is already counted.
    if (!held_breaks_.empty() && machine_.vga().frames_composed() != held_in_frame_) {
        for (uint8_t code : held_breaks_) send(code);
        held_breaks_.clear();
    }
    deliver(now);
}

}  // namespace platform
