#include <gtest/gtest.h>

#include <stdexcept>

#include "sound/retrace_clock.h"
#include "tests/sound/sb_gus_ports.h"

namespace {

// A timer whose latched count runs down by one per latch from a chosen first reading, through
// the reload B4B4h after 1, as the rate generator does. It throws when a wait never ends.
class ScriptedTimer final : public platform::Device {
public:
    explicit ScriptedTimer(uint16_t first) : first_(first) {}
    uint16_t last_latched = 0;

    void out8(uint16_t port, uint8_t value) override {
        if (port == 0x43 && value == 0x00) {
            if (++latches_ > 1000) throw std::runtime_error("the timer wait never ended");
            last_latched = counter_;
            counter_ = counter_ == 1 ? kReload : uint16_t(counter_ - 1);
            high_next_ = false;
        } else if (port == 0x40 && ++reload_bytes_ == 2) {
            counter_ = first_;  // the moment of the first reading after the reload
        }
    }
    uint8_t in8(uint16_t port) override {
        if (port != 0x40) return 0xFF;
        const uint8_t byte = high_next_ ? uint8_t(last_latched >> 8) : uint8_t(last_latched);
        high_next_ = !high_next_;
        return byte;
    }

private:
    static constexpr uint16_t kReload = 0xB4B4;
    uint16_t first_;
    uint16_t counter_ = kReload;
    int latches_ = 0;
    int reload_bytes_ = 0;
    bool high_next_ = false;
};

TEST(PitDelay, EndsSevenCountsOnEvenAcrossTheReload) {
    struct Case {
        uint16_t first, last;  // first and last reading of the wait
    };
    const Case cases[] = {
        {0xB4B4, 0xB4AD}, {12, 5},
        {7, 0xB4B4},  // 7..1, then the reload: the difference wraps past 6
        {3, 0xB4B4},      {1, 0xB4B4},
    };
    for (const Case& c : cases) {
        test::RecordingMachine rm({});
        ScriptedTimer timer(c.first);
        rm.machine.claim(0x40, 0x43, &timer);
        EXPECT_NO_THROW(pit_delay()) << c.first;
        EXPECT_EQ(timer.last_latched, c.last) << c.first;
        rm.machine.claim(0x40, 0x43, nullptr);
    }
}

}  // namespace
