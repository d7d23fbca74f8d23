#include <gtest/gtest.h>

#include <cstring>

#include "core/state.h"
#include "sound/mixer.h"
#include "sound/player.h"
#include "sound/retrace_clock.h"
#include "sound/sb.h"
#include "tests/sound/loader_fixture.h"

using fixture::ModuleRecipe;
using fixture::SampleRecipe;
using fixture::SoundPc;

namespace {

struct Mixer : ::testing::Test {
    SoundPc pc;
    ModuleRecipe m;
    std::vector<uint8_t> out;
    Mixer() { music_volume = 64; }
    void start(uint16_t rate = 21276) {
        ASSERT_EQ(fixture::load(m), 1);
        mix_rate = rate;
        samples_per_frame = uint16_t(rate / 70);
        player_init();
        mixer_reset_channels();
        build_step_table();
        ASSERT_EQ(find_step_placeholders(), 4);
        mix_buffer = dos_alloc(1024);
        std::memset(far_address(mix_buffer), 0xEE, 1024);
    }
    // One frame; returns its bytes.
    std::vector<uint8_t> frame() {
        mix_frame();
        player_tick();
        const uint8_t* b = far_address(mix_buffer);
        return std::vector<uint8_t>(b, b + samples_per_frame);
    }
};

TEST_F(Mixer, StepTable) {
    struct Case {
        uint16_t rate, period, integer, fraction;
    };
    const Case cases[] = {
        {21276, 428, 0, 25526},                          // 8287 Hz
        {21276, 0, 0, 0},       {10000, 214, 1, 43083},  // 16574 Hz: 1.657 bytes a sample
        {40000, 113, 0, 51424}, {21276, 1023, 0, 10679},
    };
    for (const Case& c : cases) {
        mix_rate = c.rate;
        build_step_table();
        EXPECT_EQ(step_table[c.period].integer, c.integer) << c.rate << " " << c.period;
        EXPECT_EQ(step_table[c.period].fraction, c.fraction) << c.rate << " " << c.period;
    }
    mix_rate = 0;  // a table for no rate is all zero rather than a division by zero
    build_step_table();
    EXPECT_EQ(step_table[428].integer + step_table[428].fraction, 0);
}

TEST_F(Mixer, PlaceholdersAreFoundClearedAndPatched) {
    EXPECT_EQ(find_step_placeholders(), 4);
    for (uint16_t c = 0; c < 4; ++c)
        EXPECT_EQ(channel_step(c).integer + channel_step(c).fraction, 0);
    mix_rate = 21276;
    build_step_table();
    set_channel_step(2, 428);
    EXPECT_EQ(channel_step(2).fraction, 25526);
    EXPECT_EQ(channel_step(1).fraction, 0);
    set_channel_step(3, 5000);  // past the table: its last entry
    EXPECT_EQ(channel_step(3).fraction, step_table[1023].fraction);
}

TEST_F(Mixer, OutputBytes) {
    struct Case {
        const char* what;
        int8_t byte;
        uint8_t volume;  // set with effect 12 on channel 0
        int channels;    // channels playing the same
        uint8_t expected;
    };
    const Case cases[] = {
        {"100 at 64", 100, 64, 1, 153},
        {"-1 at 1", -1, 1, 1, 127},
        {"silence", 0, 64, 1, 128},
        {"127 on four channels at 64", 127, 64, 4, 255},
        {"-128 on four channels at 64", -128, 64, 4, 0},
    };
    for (const Case& c : cases) {
        ModuleRecipe mm = m;
        mm.samples = {SampleRecipe{400, 0, 64, 0, 400, fixture::constant(800, c.byte)}};
        for (int ch = 0; ch < c.channels; ++ch) mm.cell(0, 0, ch, 1, 428, 12, c.volume);
        std::swap(m, mm);
        start();
        const std::vector<uint8_t> first = frame();
        EXPECT_EQ(first, std::vector<uint8_t>(samples_per_frame, 128))
            << c.what << ": the first buffer is silent";
        EXPECT_EQ(far_address(mix_buffer)[samples_per_frame], 0xEE)
            << c.what << ": one frame's bytes only";
        EXPECT_EQ(frame(), std::vector<uint8_t>(samples_per_frame, c.expected)) << c.what;
        std::swap(m, mm);
    }
}

// The Sound Blaster's work of each retrace: the other buffer is mixed, then one tick runs.
TEST_F(Mixer, EachRetraceMixesTheOtherBufferAndRunsOneTick) {
    start();
    place_output_buffers(far_linear(dos_alloc(2000)), samples_per_frame);
    uint16_t index = output_buffer_index;
    for (uint16_t expected_tick : {0, 1, 2, 3, 4, 5, 0}) {
        mix_next_buffer();
        EXPECT_EQ(song_tick, expected_tick);
        EXPECT_EQ(output_buffer_index, index ^ 1);
        index = output_buffer_index;
    }
}

// Channel 0 plays a 16-byte sample of 1..16 at a chosen step; the output shows which bytes
// were read (each byte times 64, high byte: v / 4).
std::vector<int> bytes_read(const std::vector<uint8_t>& frame, size_t n) {
    std::vector<int> v;
    for (size_t i = 0; i < n; ++i) v.push_back((int(frame[i]) - 128) * 4);
    return v;
}

TEST_F(Mixer, SampleEndsWithAndWithoutLoop) {
    std::vector<int8_t> data(16);
    for (int i = 0; i < 16; ++i) data[size_t(i)] = int8_t((i + 1) * 4);
    struct Case {
        const char* what;
        uint16_t loop_start, loop_length;  // words
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"no loop: silent after the last byte", 0, 1, {4,  8,  12, 16, 20, 24, 28, 32, 36, 40,
                                                       44, 48, 52, 56, 60, 64, 0,  0,  0,  0}},
        {"loop over all: back to the first byte", 0, 8, {4,  8,  12, 16, 20, 24, 28, 32, 36, 40,
                                                         44, 48, 52, 56, 60, 64, 4,  8,  12, 16}},
        {"loop from byte 12", 6, 2, {4,  8,  12, 16, 20, 24, 28, 32, 36, 40,
                                     44, 48, 52, 56, 60, 64, 52, 56, 60, 64}},
    };
    for (const Case& c : cases) {
        ModuleRecipe mm = m;
        mm.samples = {SampleRecipe{8, 0, 64, c.loop_start, c.loop_length, data}};
        mm.cell(0, 0, 0, 1, 428);
        std::swap(m, mm);
        start();
        frame();
        // Step exactly one byte per output byte.
        step_table[428] = Step{1, 0};
        set_channel_step(0, 428);
        mix_frame();
        const uint8_t* b = far_address(mix_buffer);
        EXPECT_EQ(bytes_read(std::vector<uint8_t>(b, b + 20), 20), c.expected) << c.what;
        // The mixer keeps the end to itself; the player learns of it at its next tick.
        EXPECT_EQ(channel_state[0].active, 1) << c.what;
        player_tick();
        const bool looped = c.loop_length > 1;
        EXPECT_EQ(channel_state[0].active, looped ? 1 : 0) << c.what;
        frame();
        EXPECT_EQ(channel_state[0].mix_volume, looped ? 64 : 0) << c.what;
        std::swap(m, mm);
    }
}

// Volumes above full volume play at full volume: four channels of -128 at 64 fill the 16-bit
// accumulator to its end without wrapping.
TEST_F(Mixer, VolumesAboveFullPlayAtFull) {
    m.samples = {SampleRecipe{400, 0, 64, 0, 400, fixture::constant(800, 0x80)}};
    for (int c = 0; c < 4; ++c) m.cell(0, 0, c, 1, 428, 12, 80);
    start();
    frame();  // the first tick starts the notes
    EXPECT_EQ(channel_state[0].mix_volume, 80);
    const std::vector<uint8_t> out = frame();
    EXPECT_EQ(out[10], 0x00);  // -32768: the lowest sample, not a wrap to the top
}

TEST_F(Mixer, HalfStepReadsEveryByteTwice) {
    std::vector<int8_t> data(16);
    for (int i = 0; i < 16; ++i) data[size_t(i)] = int8_t((i + 1) * 4);
    m.samples = {SampleRecipe{8, 0, 64, 0, 8, data}};
    m.cell(0, 0, 0, 1, 428);
    start();
    frame();
    step_table[428] = Step{0, 32768};
    set_channel_step(0, 428);
    EXPECT_EQ(bytes_read(frame(), 8), (std::vector<int>{4, 4, 8, 8, 12, 12, 16, 16}));
}

TEST_F(Mixer, EmptySampleAddsNothing) {
    m.samples = {SampleRecipe{0, 0, 64, 0, 1, {}},
                 SampleRecipe{400, 0, 64, 0, 400, fixture::constant(800, 40)}};
    m.cell(0, 0, 0, 1, 428, 12, 64);
    m.cell(0, 0, 1, 2, 428, 12, 64);
    start();
    frame();
    EXPECT_EQ(frame(), std::vector<uint8_t>(samples_per_frame, 128 + 10));
}

TEST_F(Mixer, SamplesPerFrameAtEachRate) {
    struct Case {
        uint16_t rate, bytes;
    };
    for (const Case c : {Case{10000, 142}, Case{16129, 230}, Case{21276, 303}, Case{30303, 432},
                         Case{40000, 571}}) {
        ModuleRecipe mm = m;
        std::swap(m, mm);
        start(c.rate);
        EXPECT_EQ(samples_per_frame, c.bytes);
        frame();
        EXPECT_EQ(far_address(mix_buffer)[c.bytes - 1], 128) << c.rate;
        EXPECT_EQ(far_address(mix_buffer)[c.bytes], 0xEE) << c.rate;
        std::swap(m, mm);
    }
}

// A portamento note that names another sample lets that sample's loop decide what happens at
// the end of the data still playing: back to its loop start in the playing sample's window,
// or silence when that loop start lies past the window's end.
TEST(MixerSampleEnd, FollowsTheSampleNamedByAPortamento) {
    std::vector<int8_t> a(800);
    for (size_t k = 0; k < a.size(); ++k) a[k] = int8_t(4 * ((k % 25) + 1));  // output 129 + k % 25
    struct Case {
        const char* what;
        uint16_t loop_start_words;
        std::vector<uint8_t> around_the_end;  // bytes 192..196 of the fourth frame
        uint8_t active;
    };
    const Case cases[] = {
        {"loop start 20 in the window", 10, {152, 153, 149, 150, 151}, 1},
        {"loop start past the window", 1000, {152, 153, 128, 128, 128}, 0},
    };
    for (const Case& c : cases) {
        SoundPc pc;
        music_volume = 64;
        ModuleRecipe m;
        m.samples = {SampleRecipe{400, 0, 64, 0, 1, a},
                     SampleRecipe{1100, 0, 64, c.loop_start_words, 2, fixture::constant(2200, 0)}};
        m.cell(0, 0, 0, 1, 428);
        m.cell(0, 0, 1, 0, 0, 15, 1);  // speed 1: one row per frame
        m.cell(0, 1, 0, 2, 428, 3, 0);
        ASSERT_EQ(fixture::load(m), 1);
        mix_rate = 21276;
        samples_per_frame = 303;
        player_init();
        mixer_reset_channels();
        build_step_table();
        ASSERT_EQ(find_step_placeholders(), 4);
        mix_buffer = dos_alloc(1024);
        mix_frame();
        player_tick();  // silent; its tick starts row 0
        step_table[428] = Step{1, 0};
        set_channel_step(0, 428);
        mix_frame();
        player_tick();  // bytes 0..302; its tick names sample 2 without a restart
        ASSERT_EQ(channel_state[0].sample, 1) << c.what;
        mix_frame();
        player_tick();  // bytes 303..605
        mix_frame();
        player_tick();  // bytes 606..799, then the end at output byte 194
        const uint8_t* out = far_address(mix_buffer);
        EXPECT_EQ(std::vector<uint8_t>(out + 192, out + 197), c.around_the_end) << c.what;
        EXPECT_EQ(channel_state[0].active, c.active) << c.what;
    }
}

}  // namespace
