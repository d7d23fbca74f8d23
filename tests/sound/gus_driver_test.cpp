/*
 * Runs the sound card driver against an emulated machine and checks which register writes come
 * out, in order, against exact lists. The driver works through globals: gus_port must be set, by
 * hand or by gus_detect, before it writes anything, and sample_table supplies the addresses that a
 * voice start programs. Tests that compare writes build a fresh recording machine for each case,
 * so no list holds leftovers of an earlier one. One test lets the emulated card play and measures
 * the sound instead, and the last one goes the whole way from a module file through the loader to
 * the player's first tick.
 */
#include <gtest/gtest.h>

#include "pc/pc.h"
#include "platform/gus.h"
#include "sound/gus.h"
#include "sound/module.h"
#include "sound/player.h"
#include "sound/sound.h"
#include "tests/sound/loader_fixture.h"
#include "tests/sound/sb_gus_ports.h"

namespace {

using test::GusWrite;

constexpr uint16_t kBase = 0x220;

// Sets the driver's globals directly rather than through gus_detect, so no detection writes get
// into the record. The two recorded ranges are the base port and base + 102h to base + 107h.
test::RecordingMachine gus_machine() {
    gus_port = kBase;
    gus_rate = 44100;
    return test::RecordingMachine({{kBase, kBase}, {kBase + 0x102, kBase + 0x107}});
}

// Reduces raw port writes to (register, value) pairs in the order they were made. A pair whose
// register is 0xFF stands for a voice selection, and its value is the voice number.
std::vector<GusWrite> writes(const test::RecordingMachine& rm) {
    return test::gus_register_writes(rm.recorder->writes, kBase);
}

TEST(GusDriver, AddressPairs) {
    // An address is split over two registers: the first gets address >> 7, the second the low 7
    // bits shifted up by 9. For 0x1234 that is 0x24 and 0x34 << 9 = 0x6800. The 0xFFFFF case fills
    // all 20 bits, and 0x10000 has only zeros in the second half.
    struct Case {
        uint8_t reg;
        uint32_t address;
        uint16_t first, second;
    } cases[] = {
        {0x02, 16, 0x0000, 0x2000},
        {0x04, 0x1234, 0x0024, 0x6800},
        {0x0A, 0xFFFFF, 0x1FFF, 0xFE00},
        {0x02, 0x10000, 0x0200, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto rm = gus_machine();
        gus_set_address(c.reg, c.address);
        EXPECT_EQ(writes(rm),
                  (std::vector<GusWrite>{{c.reg, c.first}, {uint8_t(c.reg + 1), c.second}}));
    }
}

TEST(GusDriver, FrequencyFromThePeriod) {
    // The value grows as the period shrinks, and the expected values are all even. Halving 856 to
    // 428 gives 190 rather than 2 * 94 = 188, because each value is rounded down on its own.
    struct Case {
        uint16_t period, value;
    } cases[] = {{856, 94}, {428, 190}, {214, 382}, {113, 724}, {55, 1488}, {1023, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        auto rm = gus_machine();
        gus_set_frequency(c.period);
        EXPECT_EQ(writes(rm), (std::vector<GusWrite>{{0x01, c.value}}));
    }
    // Period 0 has no frequency, so nothing may be written. The check reads the raw record, so
    // even a register selection without data would fail it.
    auto rm = gus_machine();
    gus_set_frequency(0);
    EXPECT_TRUE(rm.recorder->writes.empty());
}

TEST(GusDriver, VolumeMappingJoinsItsSegmentsAndStopsAtFull) {
    // The curve is piecewise linear, with cases on both sides of each bend. Steps are 0x230 from 1
    // to 16, 0x110 up to 32, 0x80 up to 48, 0x60 up to 58 and 0x48 up to 64. For example, 15 gives
    // 0xCAD0 and 0xCAD0 + 0x230 = 0xCD00 for 16.
    struct Case {
        uint16_t volume, value;
    } cases[] = {
        {0, 0x0000},  {1, 0xAC30},  {15, 0xCAD0}, {16, 0xCD00},  {31, 0xDCF0},
        {32, 0xDE00}, {47, 0xE580}, {48, 0xE600}, {58, 0xE9C0},  {59, 0xEA08},
        {64, 0xEB70}, {65, 0xEB70}, {80, 0xEB70}, {255, 0xEB70},  // louder than 64 plays at full
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        auto rm = gus_machine();
        gus_set_volume(c.volume);
        EXPECT_EQ(writes(rm), (std::vector<GusWrite>{{0x09, c.value}}));
    }
    // The segments join without a step and never fall.
    for (uint16_t v = 1; v <= 64; ++v)
        EXPECT_GT(gus_volume_value(v), gus_volume_value(uint16_t(v - 1))) << v;
}

TEST(GusDriver, UploadCarriesIntoTheHighAddressByte) {
    auto rm = gus_machine();
    const FarPtr source = dos_alloc(16);
    uint8_t* bytes = far_address(source);
    bytes[0] = 0x11, bytes[1] = 0x22, bytes[2] = 0x33;
    // Starting at 0xFFFF makes the second byte cross a 64K boundary, so a driver that counted only
    // in the low 16 bits would store it at address 0.
    gus_upload(source, 0xFFFF, 3);
    // (address, byte) as the card sees them: address registers 43h/44h, then the data port.
    std::vector<std::pair<uint32_t, uint8_t>> stores;
    uint32_t address = 0;
    uint8_t reg = 0;
    for (const auto& w : rm.recorder->writes) {
        if (w.port == kBase + 0x103) reg = w.value;
        // Storing the low byte also clears bits 8 to 15, so this replay needs port 104h written
        // before 105h for register 43h.
        if (w.port == kBase + 0x104 && reg == 0x43) address = (address & 0xFF0000) | w.value;
        if (w.port == kBase + 0x105 && reg == 0x43) address = (address & 0xFF00FF) | w.value << 8;
        if (w.port == kBase + 0x105 && reg == 0x44)
            address = (address & 0x00FFFF) | uint32_t(w.value) << 16;
        if (w.port == kBase + 0x107) stores.push_back({address, w.value});
    }
    EXPECT_EQ(stores, (std::vector<std::pair<uint32_t, uint8_t>>{
                          {0xFFFF, 0x11}, {0x10000, 0x22}, {0x10001, 0x33}}));
}

TEST(GusDriver, UploadPutsTheInterruptFlagBack) {
    // Both starting states are needed: an upload that simply enabled interrupts at its end would
    // pass with true and fail with false.
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        auto rm = gus_machine();
        const FarPtr source = dos_alloc(16);
        rm.machine.set_interrupt_flag(enabled);
        gus_upload(source, 0, 4);
        EXPECT_EQ(rm.machine.interrupts_enabled(), enabled);
    }
}

TEST(GusDriver, DetectFindsTheCardAtBothPortsAndNothingElsewhere) {
    struct Case {
        bool card;
        uint16_t port;
        int result;
    } cases[] = {{true, 0x220, 1}, {true, 0x240, 1}, {false, 0x220, 0}, {true, 0x260, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        test::SilentHost host;
        platform::MachineConfig config;
        config.sound_cards = c.card;
        config.collect_audio = false;
        platform::Machine m(host, config);
        m.make_current();
        // The port is remembered even when detection fails, so gus_port being set does not prove
        // that a card is there; only the result does.
        EXPECT_EQ(gus_detect(c.port), c.result);
        EXPECT_EQ(gus_port, c.port);
    }
}

TEST(GusDriver, ResetStopsEveryVoice) {
    auto rm = gus_machine();
    gus_reset();
    const auto w = writes(rm);
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[0], (GusWrite{0x4C, 0x00}));
    EXPECT_EQ(w[1], (GusWrite{0x4C, 0x07}));
    EXPECT_EQ(rm.recorder->to(kBase, kBase), (std::vector<test::PortWrite>{{kBase, 0x09}}));
    // Each voice takes five entries: its selection, then registers 0x00 and 0x0D written as a
    // pair, and that pair once more. With the two 0x4C writes in front, the list has 2 + 32 * 5 =
    // 162 entries. The write of 0x09 to the base port is checked separately, so its place among
    // these is not tested.
    std::vector<GusWrite> expected = {{0x4C, 0x00}, {0x4C, 0x07}};
    for (uint16_t v = 0; v < 32; ++v) {
        expected.push_back({0xFF, v});
        for (int twice = 0; twice < 2; ++twice) {
            expected.push_back({0x00, 0x03});
            expected.push_back({0x0D, 0x03});
        }
    }
    EXPECT_EQ(w, expected);
}

TEST(GusDriver, VoiceStartProgramsTheSamplesAddresses) {
    // None of the lists has a 0xFF pair: gus_voice_start works on whichever voice is already
    // selected, so callers must call gus_select_voice first. Register 0x00 is written at both
    // ends, 0x02 before the setup and the run value last, with 0x08 added for a loop.
    struct Case {
        const char* what;
        SampleEntry sample;
        std::vector<GusWrite> expected;
    } cases[] = {
        {"looped",
         [] {
             SampleEntry s;
             s.looped = 1, s.card_start = 16, s.card_loop_start = 16 + 99,
             s.card_end = 16 + 99 + 200;
             return s;
         }(),
         {{0x00, 0x02},
          {0x01, 190},
          {0x0C, 0x08},
          {0x02, 0x0000},
          {0x03, 0xE600},  // loop start 115
          {0x04, 0x0002},
          {0x05, 0x7600},  // end 315
          {0x0A, 0x0000},
          {0x0B, 0x2000},  // start 16
          {0x00, 0x08}}},
        {"once",
         [] {
             SampleEntry s;
             s.card_start = 0x12345, s.card_loop_start = 0x12345, s.card_end = 0x12345 + 999;
             return s;
         }(),
         {{0x00, 0x02},
          {0x01, 190},
          {0x0C, 0x08},
          {0x02, 0x0246},
          {0x03, 0x8A00},
          {0x04, 0x024E},
          {0x05, 0x5800},
          {0x0A, 0x0246},
          {0x0B, 0x8A00},
          {0x00, 0x00}}},
        {"no data",
         [] {
             SampleEntry s;
             // An end of 0xFFFFFFFF is 0 - 1 in 32 bits, the last address of a sample of length 0.
             // The voice then gets its stop, frequency and centring, but no addresses and no run
             // write.
             s.card_start = 0, s.card_loop_start = 0, s.card_end = 0xFFFFFFFF;
             return s;
         }(),
         {{0x00, 0x02}, {0x01, 190}, {0x0C, 0x08}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rm = gus_machine();
        sample_table[7] = c.sample;
        gus_voice_start(7, 428);
        EXPECT_EQ(writes(rm), c.expected);
    }
    // sample_table outlives the machine, so the entry is cleared for the tests that follow.
    sample_table[7] = SampleEntry{};
}

TEST(GusDriver, AStartedVoicePlaysItsSampleOnTheStandIn) {
    test::SilentHost host;
    platform::MachineConfig config;
    config.collect_audio = true;
    platform::Machine m(host, config);
    m.make_current();
    ASSERT_EQ(gus_detect(0x240), 1);
    const FarPtr source = dos_alloc(256);
    uint8_t* bytes = far_address(source);
    // Each half wave is ten equal bytes, so the peak is the plain value 100 times the gain,
    // whatever the playback rate.
    for (int i = 0; i < 200; ++i) bytes[i] = uint8_t(i % 20 < 10 ? 100 : -100);  // square wave
    gus_upload(source, 16, 200);
    SampleEntry s;
    s.looped = 1, s.card_start = 16, s.card_loop_start = 16, s.card_end = 16 + 200;
    sample_table[0] = s;
    gus_start_output();
    gus_select_voice(2);
    gus_voice_start(0, 214);
    gus_set_volume(64);
    // Time here is the machine's own clock, so a tenth of a second is the same amount of playing
    // on any host.
    const platform::Picos start = m.now();
    while (m.now() - start < platform::kPicosPerSecond / 10) idle_step();
    m.sync_audio();
    int16_t peak = 0;
    for (int16_t v : m.audio_pending()) peak = std::max<int16_t>(peak, v);
    // 100 at gain 0.411 on a half-scale voice: 100 * 128 * 0.411.
    EXPECT_NEAR(peak, 5260, 60);
    sample_table[0] = SampleEntry{};
}

// The card's instance at the first row: voice 0 is stopped before anything else is written to
// it, then given its frequency, centred, addressed and run; every voice then gets its volume.
TEST(GusInstance, NoteStartStopsTheVoiceBeforeItsFrequency) {
    struct Case {
        const char* what;
        uint16_t loop_start, loop_length;  // words
        std::vector<GusWrite> voice0;
    };
    const Case cases[] = {
        // 32 bytes at card address 16; loop bytes 4..11: loop start 16 + 4 - 1 = 19, end 27.
        {"looped",
         2,
         4,
         {{0xFF, 0},
          {0x00, 0x02},
          {0x01, 190},
          {0x0C, 0x08},
          {0x02, 0x0000},
          {0x03, 0x2600},  // loop start 19
          {0x04, 0x0000},
          {0x05, 0x3600},  // end 27
          {0x0A, 0x0000},
          {0x0B, 0x2000},  // start 16
          {0x00, 0x08},
          {0x09, 0xEB70}}},
        {"once",
         0,
         1,
         {{0xFF, 0},
          {0x00, 0x02},
          {0x01, 190},
          {0x0C, 0x08},
          {0x02, 0x0000},
          {0x03, 0x2000},  // start 16
          {0x04, 0x0000},
          {0x05, 0x5E00},  // end 47
          {0x0A, 0x0000},
          {0x0B, 0x2000},
          {0x00, 0x00},
          {0x09, 0xEB70}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingMachine rm({{0x220, 0x220}, {0x320, 0x327}});
        // The device has to be chosen before loading, because it decides whether the loader places
        // samples on the card or in main memory.
        device_code = kDeviceGravis;
        gus_port = 0x220;
        fixture::ModuleRecipe m;
        m.samples = {
            fixture::SampleRecipe{16, 0, 64, c.loop_start, c.loop_length, fixture::ramp(32)}};
        m.cell(0, 0, 0, 1, 428);
        ASSERT_EQ(fixture::load(m), 1);
        player_init();
        // Loading and player_init may write to the card too; clearing here leaves only what the
        // first tick does.
        rm.recorder->writes.clear();
        gus_player_tick();
        std::vector<GusWrite> expected = c.voice0;
        // Voices 1 to 3 have no note in this row, so they get only a selection and volume 0, with
        // no stop and no frequency.
        for (uint16_t v = 1; v < 4; ++v) {
            expected.push_back({0xFF, v});
            expected.push_back({0x09, 0});
        }
        EXPECT_EQ(test::gus_register_writes(rm.recorder->writes, 0x220), expected);
    }
    device_code = kDeviceNone;
}

}  // namespace
