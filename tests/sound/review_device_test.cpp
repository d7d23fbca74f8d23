#include <gtest/gtest.h>

#include <stdexcept>

#include "sound/gus.h"
#include "sound/player.h"
#include "sound/sound.h"
#include "tests/sound/loader_fixture.h"
#include "tests/sound/sb_gus_ports.h"

using fixture::ModuleRecipe;
using fixture::SampleSpec;
using test::GusWrite;

namespace {

// The card's instance at the first row: voice 0 is stopped before anything else is written to
// it, then given its frequency, centred, addressed and run; every voice then gets its volume.
TEST(ReviewGusInstance, NoteStartStopsTheVoiceBeforeItsFrequency) {
    struct Case {
        const char* what;
        uint16_t loop_start, loop_length;  // words
        std::vector<GusWrite> voice0;
    };
    const Case cases[] = {
        // 32 bytes at card address 16; loop bytes 4..11: loop start 16 + 4 - 1 = 19, end 27.
        {"looped", 2, 4,
         {{0xFF, 0}, {0x00, 0x02}, {0x01, 190}, {0x0C, 0x08},
          {0x02, 0x0000}, {0x03, 0x2600},  // loop start 19
          {0x04, 0x0000}, {0x05, 0x3600},  // end 27
          {0x0A, 0x0000}, {0x0B, 0x2000},  // start 16
          {0x00, 0x08}, {0x09, 0xEB70}}},
        {"once", 0, 1,
         {{0xFF, 0}, {0x00, 0x02}, {0x01, 190}, {0x0C, 0x08},
          {0x02, 0x0000}, {0x03, 0x2000},  // start 16
          {0x04, 0x0000}, {0x05, 0x5E00},  // end 47
          {0x0A, 0x0000}, {0x0B, 0x2000},
          {0x00, 0x00}, {0x09, 0xEB70}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingMachine rm({{0x220, 0x220}, {0x320, 0x327}});
        device_code = kDeviceGravis;
        gus_port = 0x220;
        ModuleRecipe m;
        m.samples = {SampleSpec{16, 0, 64, c.loop_start, c.loop_length, fixture::ramp(32)}};
        m.cell(0, 0, 0, 1, 428);
        ASSERT_EQ(fixture::load(m), 1);
        player_init();
        rm.recorder->writes.clear();
        gus_player_tick();
        std::vector<GusWrite> expected = c.voice0;
        for (uint16_t v = 1; v < 4; ++v) {
            expected.push_back({0xFF, v});
            expected.push_back({0x09, 0});
        }
        EXPECT_EQ(test::gus_register_writes(rm.recorder->writes, 0x220), expected);
    }
    device_code = kDeviceNone;
}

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

TEST(ReviewPitDelay, EndsSevenCountsOnEvenAcrossTheReload) {
    struct Case {
        uint16_t first, last;  // first and last reading of the wait
    };
    const Case cases[] = {
        {0xB4B4, 0xB4AD},
        {12, 5},
        {7, 0xB4B4},  // 7..1, then the reload: the difference wraps past 6
        {3, 0xB4B4},
        {1, 0xB4B4},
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
