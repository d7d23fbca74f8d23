// 8253 programmable interval timer, channel 0 (IRQ 0) as the program uses it: mode 2 with a
// reload, the latch command and two-byte reads of the counter.
#pragma once
#include <cstdint>

#include "platform/machine.h"
#include "platform/scaled.h"

namespace platform {

class Pit final : public Device {
public:
    static constexpr int64_t kInputHz = 1'193'182;
    static int64_t ticks_at(Picos t) { return scaled<kInputHz, kPicosPerSecond>(t); }
    // The first picosecond that counts the tick.
    static Picos time_of_tick(int64_t tick) { return scaled_up<kPicosPerSecond, kInputHz>(tick); }

    explicit Pit(Machine& machine);
    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;
    Picos next_event(Picos now) override;
    void advance(Picos now) override;

    uint32_t reload() const { return reload_; }           // 1..65536
    uint32_t pending_reload() const { return pending_; }  // 0 = none
    uint8_t control_word() const { return control_; }
    uint16_t count_now();
    uint64_t interrupts_raised() const { return raised_; }

private:
    void roll_periods(int64_t tick);

    Machine& machine_;
    uint8_t control_ = 0x34;
    uint8_t access_ = 3;  // 1 low, 2 high, 3 low then high
    bool write_high_next_ = false;
    uint8_t low_written_ = 0;
    bool counting_ = true;
    uint32_t reload_ = 65536;
    uint32_t pending_ = 0;
    int64_t period_start_ = 0;  // tick at which the running period began
    bool latched_ = false;
    uint16_t latch_value_ = 0;
    bool read_high_next_ = false;
    int64_t observed_tick_ = -1;  // the tick at which the counter was last read
    uint64_t raised_ = 0;
};

}  // namespace platform
