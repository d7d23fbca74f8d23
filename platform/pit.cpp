#include "platform/pit.h"

#include "platform/pic.h"

namespace platform {

Pit::Pit(Machine& machine) : machine_(machine) { machine.claim(0x40, 0x43, this); }

// Mode 2: the counter runs from the reload down to 1, then reloads and pulses IRQ 0.
// A reload written without a control word takes effect at that moment.
void Pit::roll_periods(int64_t tick) {
    if (!counting_) return;
    bool fired = false;
    while (period_start_ + reload_ <= tick) {
        period_start_ += reload_;
        fired = true;
        if (pending_) {
            reload_ = pending_;
            pending_ = 0;
        }
        if (tick - period_start_ > int64_t(reload_) * 4) {
            // Far behind (a stalled real-time host): keep the phase, skip the lost periods.
            period_start_ += (tick - period_start_) / reload_ * reload_;
        }
    }
    if (fired) {
        ++raised_;
        machine_.pic().raise(0);
    }
}

uint16_t Pit::count_now() {
    const int64_t tick = ticks_at(machine_.now());
    roll_periods(tick);
    if (!counting_) return uint16_t(reload_);
    const int64_t elapsed = tick - period_start_;
    return uint16_t(reload_ - uint32_t(elapsed));  // 65536 reads as 0
}

uint8_t Pit::in8(uint16_t port) {
    if (port != 0x40) return 0xFF;
    observed_tick_ = ticks_at(machine_.now());
    machine_.schedule_changed();
    const uint16_t value = latched_ ? latch_value_ : count_now();
    uint8_t byte = 0;
    if (access_ == 1) byte = uint8_t(value);
    else if (access_ == 2) byte = uint8_t(value >> 8);
    else {
        byte = read_high_next_ ? uint8_t(value >> 8) : uint8_t(value);
        read_high_next_ = !read_high_next_;
        if (read_high_next_) return byte;
    }
    latched_ = false;
    return byte;
}

void Pit::out8(uint16_t port, uint8_t value) {
    const int64_t tick = ticks_at(machine_.now());
    roll_periods(tick);
    if (port == 0x43) {
        if ((value >> 6) != 0) return;  // channels 1 and 2 are not modelled
        if (((value >> 4) & 3) == 0) {  // counter latch command
            latch_value_ = count_now();
            latched_ = true;
            read_high_next_ = false;
            return;
        }
        control_ = value;
        access_ = (value >> 4) & 3;
        write_high_next_ = false;
        read_high_next_ = false;
        latched_ = false;
        counting_ = false;  // a new control word stops the channel until its count arrives
        pending_ = 0;
        return;
    }
    if (port != 0x40) return;
    uint32_t count = 0;
    if (access_ == 3) {
        if (!write_high_next_) {
            low_written_ = value;
            write_high_next_ = true;
            return;
        }
        write_high_next_ = false;
        count = uint32_t(low_written_) | uint32_t(value) << 8;
    } else if (access_ == 1) {
        count = value;
    } else {
        count = uint32_t(value) << 8;
    }
    if (count == 0) count = 65536;
    if (!counting_) {
        reload_ = count;
        period_start_ = tick;
        counting_ = true;
    } else {
        pending_ = count;
    }
}

Picos Pit::next_event(Picos now) {
    if (!counting_) return kNever;
    const int64_t tick = ticks_at(now);
    if (observed_tick_ == tick) return time_of_tick(tick + 1);  // watched: it changes every tick
    return time_of_tick(period_start_ + reload_);
}

void Pit::advance(Picos now) { roll_periods(ticks_at(now)); }

}  // namespace platform
