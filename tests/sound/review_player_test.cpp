#include <gtest/gtest.h>

#include <cstring>

#include "core/state.h"
#include "sound/mixer.h"
#include "sound/player.h"
#include "tests/sound/loader_fixture.h"

using fixture::ModuleRecipe;
using fixture::SampleSpec;
using fixture::SoundPc;

namespace {

int starts[kMaxChannels];
void count_start(uint16_t c) { ++starts[c]; }
const PlayerDevice counting = {nullptr, nullptr, count_start, nullptr};

void start_player(const ModuleRecipe& m) {
    ASSERT_EQ(fixture::load(m), 1);
    player_init();
    for (int& s : starts) s = 0;
}

// A cell with only a sample number changes the volume and the sample the next note plays,
// not the sample playing; the note's period comes from its sample's finetune row, the tone
// portamento target from the finetune-0 row.
TEST(ReviewPlayer, PendingSampleFinetuneAndTarget) {
    SoundPc pc;
    music_volume = 64;
    ModuleRecipe m;
    m.samples = {SampleSpec{16, 0, 40, 0, 1, fixture::ramp(32)}, SampleSpec{16, 8, 20, 0, 1, fixture::ramp(32)}};
    m.cell(0, 0, 0, 1, 428);
    m.cell(0, 1, 0, 2, 0);
    m.cell(0, 2, 0, 0, 428);
    m.cell(0, 3, 0, 1, 214, 3, 10);
    struct Row {
        uint16_t sample;
        int16_t volume, period, target;
        int starts;
        uint16_t pitch_at_tick5;
    };
    const Row expected[] = {
        {0, 40, 428, 428, 1, 428},
        {0, 20, 428, 428, 1, 428},  // sample 2 is pending only
        {1, 20, 453, 428, 2, 453},  // finetune 8 (-8): row 8, note 13
        {0, 40, 453, 214, 2, 403},  // portamento: no restart, the named sample from now on
    };
    start_player(m);
    for (size_t r = 0; r < std::size(expected); ++r) {
        player_run_tick(counting);
        const ChannelState& ch = channel_state[0];
        EXPECT_EQ(ch.sample, expected[r].sample) << r;
        EXPECT_EQ(ch.volume, expected[r].volume) << r;
        EXPECT_EQ(ch.period, expected[r].period) << r;
        EXPECT_EQ(ch.target_period, expected[r].target) << r;
        EXPECT_EQ(starts[0], expected[r].starts) << r;
        for (int t = 1; t < 6; ++t) player_run_tick(counting);
        EXPECT_EQ(ch.pitch, expected[r].pitch_at_tick5) << r;
    }
}

// Pitches on ticks 1..5 of row 1 (speed 6) after a note of period 214 or 428 in row 0.
TEST(ReviewPlayer, PitchEffectsBothWays) {
    struct Case {
        const char* what;
        uint16_t first_period, period;
        uint8_t effect, parameter;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"portamento upwards stops at the target", 214, 428, 3, 100, {314, 414, 428, 428, 428}},
        // Speed 12 depth 15: positions 12, 24, 36, 48 give 235, 180, -97, -255 times 15/128,
        // truncated towards zero: 27, 21, -11, -29.
        {"vibrato truncates towards zero", 428, 428, 4, 0xCF, {428, 455, 449, 417, 399}},
    };
    for (const Case& c : cases) {
        SoundPc pc;
        ModuleRecipe m;
        m.samples = {SampleSpec{16, 0, 40, 0, 1, fixture::ramp(32)}};
        m.cell(0, 0, 0, 1, c.first_period);
        // Vibrato resets its position with a new note; portamento keeps the old pitch.
        m.cell(0, 1, 0, c.effect == 3 ? 0 : 1, c.period, c.effect, c.parameter);
        start_player(m);
        for (int t = 0; t < 7; ++t) player_run_tick(counting);
        std::vector<uint16_t> seen;
        for (int t = 1; t < 6; ++t) {
            player_run_tick(counting);
            seen.push_back(channel_state[0].pitch);
        }
        EXPECT_EQ(seen, c.expected) << c.what;
    }
}

// A portamento note that names another sample lets that sample's loop decide what happens at
// the end of the data still playing: back to its loop start in the playing sample's window,
// or silence when that loop start lies past the window's end.
TEST(ReviewMixer, SampleEndFollowsTheSampleNamedByAPortamento) {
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
        m.samples = {SampleSpec{400, 0, 64, 0, 1, a},
                     SampleSpec{1100, 0, 64, c.loop_start_words, 2, fixture::constant(2200, 0)}};
        m.cell(0, 0, 0, 1, 428);
        m.cell(0, 0, 1, 0, 0, 15, 1);  // speed 1: one row per frame
        m.cell(0, 1, 0, 2, 428, 3, 0);
        ASSERT_EQ(fixture::load(m), 1);
        mix_rate = 21276;
        samples_per_frame = 303;
        player_init();
        build_step_table();
        ASSERT_EQ(find_step_placeholders(), 4);
        mix_buffer = dos_alloc(1024);
        mix_frame();  // silent; its tick starts row 0
        step_table[428] = Step{1, 0};
        set_channel_step(0, 428);
        mix_frame();  // bytes 0..302; its tick names sample 2 without a restart
        ASSERT_EQ(channel_state[0].sample, 1) << c.what;
        mix_frame();  // bytes 303..605
        mix_frame();  // bytes 606..799, then the end at output byte 194
        const uint8_t* out = far_address(mix_buffer);
        EXPECT_EQ(std::vector<uint8_t>(out + 192, out + 197), c.around_the_end) << c.what;
        EXPECT_EQ(channel_state[0].active, c.active) << c.what;
    }
}

}  // namespace
