/*
 * Programs the sound card through its ports and checks voice stepping, volume, output rate and the
 * audio that reaches the host. Registers are written by selecting them first, and play() selects a
 * voice in the same way, so both selections are state that successive calls share. Some tests step
 * the voices by hand, one output sample per mix_sample; others let machine time run and read
 * audio_pending.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/pc.h"
#include "tests/platform/sb_gus_machine.h"

namespace {

using platform::Gus;
using test::kMillisecond;

constexpr uint16_t kBase = 0x240;

void reg8(uint8_t r, uint8_t v) {
    port_out8(kBase + 0x103, r);
    port_out8(kBase + 0x105, v);
}
void reg16(uint8_t r, uint16_t v) {
    // The 16-bit value goes to 104h, while reg8 puts its byte at 105h, the high half of the same
    // data word.
    port_out8(kBase + 0x103, r);
    port_out16(kBase + 0x104, v);
}
void poke(uint32_t a, uint8_t v) {
    reg16(0x43, uint16_t(a));
    reg8(0x44, uint8_t(a >> 16));
    port_out8(kBase + 0x107, v);
}
uint8_t peek(uint32_t a) {
    reg16(0x43, uint16_t(a));
    reg8(0x44, uint8_t(a >> 16));
    return port_in8(kBase + 0x107);
}
// Address pair as the card takes it: bits 19..7 on top of the first, 6..0 on top of the second.
void address(uint8_t r, uint32_t a, uint16_t fraction = 0) {
    // 1010 splits into 7 and E400h; joined as 32 bits they make 1010 << 9, which is why the tests
    // shift positions right by 9 to get whole samples.
    reg16(r, uint16_t(a >> 7));
    reg16(uint8_t(r + 1), uint16_t(a << 9 | fraction));
}
void play(uint8_t voice, uint32_t start, uint32_t loop_start, uint32_t end, uint16_t fc,
          uint8_t control) {
    port_out8(kBase + 0x102, voice);
    // Control 3 keeps the voice stopped while its addresses change. The closing write of the
    // caller's control sets it going, unless that value holds the stop bits too.
    reg8(0x00, 0x03);
    reg16(0x01, fc);
    reg8(0x0C, 8);
    reg16(0x09, 0xFFF0);
    address(0x02, loop_start);
    address(0x04, end);
    address(0x0A, start);
    reg8(0x00, control);
}

TEST(GusCard, OnBoardMemoryHoldsWhatWasWrittenAtTwentyAddressBits) {
    test::CardMachine cm;
    const uint32_t addresses[] = {0x0, 0xFFFF, 0x10000, 0x7FFFF, 0xFFFFF};
    for (uint32_t a : addresses) poke(a, uint8_t(a * 7 + 1));
    for (uint32_t a : addresses) EXPECT_EQ(peek(a), uint8_t(a * 7 + 1)) << std::hex << a;
    // Address bits above 19 are not decoded: 100000h is 0 again.
    poke(0x100000, 0x5A);
    EXPECT_EQ(peek(0), 0x5A);
}

TEST(GusCard, AddressPairsAndTheFrequencyRegisterStepTheVoice) {
    struct Case {
        const char* what;
        uint16_t fc;
        uint8_t control;
        int outputs;
        uint32_t expected_sample;  // integer part of the current address afterwards
        bool stopped;
    } cases[] = {
        {"one sample per output", 1024, 0x00, 30, 1030, false},
        {"half a sample per output", 512, 0x00, 30, 1015, false},
        {"stops at the end", 1024, 0x00, 80, 1050, true},
        {"loops back with the overshoot", 1024, 0x08, 100, 1020, false},
        {"loops at a fractional step", 1536, 0x08, 40, 1020, false},  // 1051 -> 1011, then 6 more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CardMachine cm;
        reg8(0x4C, 0x03);
        play(5, 1000, 1010, 1050, c.fc, c.control);
        EXPECT_EQ(cm.gus->voice(5).start >> 9, 1010u);
        EXPECT_EQ(cm.gus->voice(5).end >> 9, 1050u);
        int32_t l = 0, r = 0;
        for (int i = 0; i < c.outputs; ++i) cm.gus->mix_sample(l, r);
        // With a loop of 40 samples, 100 whole steps from 1000 reach 1100, and two loop lengths
        // less is 1020. With control 0, 80 steps end at 1050 instead of 1080.
        EXPECT_EQ(cm.gus->voice(5).current >> 9, c.expected_sample);
        EXPECT_EQ((cm.gus->voice(5).control & 1) != 0, c.stopped);
    }
}

TEST(GusCard, LogarithmicVolumeBecomesLinearGain) {
    struct Case {
        uint16_t reg;
        double gain;
    } cases[] = {{0x0000, 0.0},  {0xFFF0, 1.0},   {0xEFF0, 0.5},
                 {0xDFF0, 0.25}, {0xEB70, 0.411}, {0xAA00, 0.0242}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg);
        // Gain halves for each 1000h below FFF0h, along a smooth curve: EB70h is 1480h lower, and
        // 2^-(5248/4096) is 0.411. The tolerance is one percent of the gain, so for gain 0 it is
        // next to nothing.
        EXPECT_NEAR(Gus::gain_of(c.reg) / 65536.0, c.gain, c.gain * 0.01 + 1e-9);
    }
}

TEST(GusCard, ActiveVoicesSetTheOutputRate) {
    struct Case {
        uint8_t value;
        int voices;
        double rate_hz;
    } cases[] = {
        {0x0D, 14, 44100.0}, {0xDF, 32, 19293.0}, {0x13, 20, 30870.0}, {0x00, 14, 44100.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.value));
        test::CardMachine cm;
        // The low five bits plus one give the voice count, with a floor of 14: DFh gives 31 + 1 =
        // 32, 00h gives 14. The rate is 617400 Hz divided by that count, so 20 voices give 30870.
        reg8(0x0E, c.value);
        EXPECT_EQ(cm.gus->active_voices(), c.voices);
        EXPECT_NEAR(cm.gus->output_rate_hz(), c.rate_hz, 1.0);

        // In machine time the voice steps once per output sample.
        reg8(0x4C, 0x03);
        // The end at 983040 lies far beyond the roughly 4410 steps that the fastest case takes in
        // 100 ms, so the voice does not stop midway.
        play(0, 0, 0, 0xF0000, 1024, 0x00);
        cm.machine.sync_audio();
        const uint32_t before = cm.gus->voice(0).current >> 9;
        const platform::Picos start = cm.machine.now();
        cm.run_for(100 * kMillisecond);
        const double seconds = double(cm.machine.now() - start) / 1e12;
        const double stepped = double((cm.gus->voice(0).current >> 9) - before);
        EXPECT_NEAR(stepped, c.rate_hz * seconds, 2.0);
    }
}

TEST(GusCard, CentredVoiceReachesTheHostAtHalfScalePerVoice) {
    struct Case {
        const char* what;
        uint8_t reset;
        uint8_t mix_control;
        int left, right;
    } cases[] = {
        {"running", 0x03, 0x09, 64 * 128 * 14 / 15, 64 * 128},
        {"output disabled", 0x01, 0x09, 0, 0},
        {"line out off", 0x03, 0x0B, 0, 0},
        {"held in reset", 0x00, 0x09, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CardMachine cm;
        // One value throughout the played range makes the output flat, whatever the step or loop
        // position. 64 scales to 64 * 256 = 16384, and half of that is the 8192 expected on the
        // right.
        for (uint32_t a = 100; a < 200; ++a) poke(a, 64);
        play(3, 100, 100, 150, 700, 0x08);
        port_out8(kBase, c.mix_control);
        reg8(0x4C, c.reset);
        cm.run_for(5 * kMillisecond);
        // Drops the first 5 ms, so that the start-up is not compared with the settled level.
        cm.machine.audio_pending().clear();
        cm.run_for(5 * kMillisecond);
        const auto& audio = cm.machine.audio_pending();
        ASSERT_GT(audio.size(), 400u);
        for (size_t i = 0; i < audio.size(); i += 2) {
            ASSERT_NEAR(audio[i], c.left, 1) << i;
            ASSERT_NEAR(audio[i + 1], c.right, 1) << i;
        }
    }
}

// A card that runs silent keeps its output clock: a voice started later sounds the same
// whether the card spent the silence with no voice playing or with one playing at volume 0.
TEST(GusCard, SilenceKeepsTheOutputClocksPhase) {
    std::vector<int16_t> heard[2];
    for (int muted_voice = 0; muted_voice < 2; ++muted_voice) {
        test::CardMachine cm;
        for (uint32_t a = 0; a < 4096; ++a) poke(a, uint8_t(a * 37));
        port_out8(kBase, 0x09);
        reg8(0x4C, 0x03);
        if (muted_voice) {
            play(1, 0, 0, 4000, 333, 0x08);
            // play() sets full volume, so it is lowered afterwards; voice 1 is still the selected
            // one.
            reg16(0x09, 0x0000);
        }
        cm.run_for(37 * kMillisecond + 123);
        cm.machine.audio_pending().clear();
        play(0, 0, 0, 4000, 777, 0x08);
        cm.run_for(10 * kMillisecond);
        heard[muted_voice] = cm.machine.audio_pending();
    }
    // Keeps two empty or short recordings from passing as equal.
    ASSERT_GT(heard[0].size(), 800u);
    EXPECT_EQ(heard[0], heard[1]);
}

TEST(GusCard, StoppedVoicesAddNothing) {
    test::CardMachine cm;
    for (uint32_t a = 0; a < 64; ++a) poke(a, 100);
    reg8(0x4C, 0x03);
    play(0, 0, 0, 60, 1024, 0x03);  // programmed, never started
    // Starting from 1 shows that mix_sample sets both outputs even when no voice sounds.
    int32_t l = 1, r = 1;
    cm.gus->mix_sample(l, r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(cm.gus->voice(0).current >> 9, 0u);
}

}  // namespace
