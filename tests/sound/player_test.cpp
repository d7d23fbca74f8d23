#include <gtest/gtest.h>

#include "core/state.h"
#include "sound/player.h"
#include "tests/sound/loader_fixture.h"

using fixture::ModuleRecipe;
using fixture::SampleRecipe;
using fixture::SoundPc;

namespace {

// A device that records what the engine hands it.
int note_starts[kMaxChannels];
std::vector<uint16_t> pitches[kMaxChannels];
void record_pitch(uint16_t c, uint16_t p) { pitches[c].push_back(p); }
void record_start(uint16_t c) { ++note_starts[c]; }
const PlayerDevice recorder = {nullptr, record_pitch, record_start, nullptr};

struct Player : ::testing::Test {
    SoundPc pc;
    ModuleRecipe m;
    Player() {
        m.samples = {SampleRecipe{16, 0, 40, 0, 8, fixture::ramp(32)},
                     SampleRecipe{16, 0, 20, 0, 1, fixture::ramp(32)}};
        music_volume = 64;
    }
    void start() {
        ASSERT_EQ(fixture::load(m), 1);
        player_init();
        for (int c = 0; c < kMaxChannels; ++c) {
            note_starts[c] = 0;
            pitches[c].clear();
        }
    }
    static void step() { player_run_tick(recorder); }
    static void steps(int n) {
        for (int i = 0; i < n; ++i) step();
    }
    const ChannelState& ch(int c = 0) { return channel_state[c]; }
};

TEST_F(Player, FirstTickPlaysRowZeroOfPositionZero) {
    m.cell(0, 0, 0, 1, 428);
    start();
    EXPECT_EQ(song_tick, 5);
    EXPECT_EQ(song_row, 63);
    EXPECT_EQ(order_pos, 0xFFFF);
    step();
    EXPECT_EQ(song_tick, 0);
    EXPECT_EQ(song_row, 0);
    EXPECT_EQ(order_pos, 0);
    EXPECT_EQ(note_starts[0], 1);
    EXPECT_EQ(ch().pitch, 428);
    EXPECT_EQ(ch().volume, 40);
    EXPECT_EQ(ch().mix_volume, 40);
}

TEST_F(Player, SetSpeed) {
    struct Case {
        uint8_t parameter;
        uint16_t speed;
    };
    for (const Case c : {Case{175, 6}, Case{3, 3}, Case{31, 31}, Case{32, 6}, Case{0, 0}}) {
        ModuleRecipe fresh = m;
        fresh.cell(0, 0, 0, 0, 0, 15, c.parameter);
        std::swap(m, fresh);
        start();
        step();
        EXPECT_EQ(song_speed, c.speed) << int(c.parameter);
        if (c.speed == 0) {
            step();  // every tick is a new row
            EXPECT_EQ(song_row, 1);
            EXPECT_EQ(song_tick, 0);
        }
        std::swap(m, fresh);
    }
}

// Rows visited, one entry per row start: (pattern, row) of the cells being read. Jumps and
// breaks change row and order_pos at once, so the cells tell what plays.
std::vector<std::pair<int, int>> rows_played(int ticks) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < ticks; ++i) {
        player_run_tick(recorder);
        if (song_tick == 0)
            out.emplace_back(current_pattern, song_cell_offset / (channel_count * 4));
    }
    return out;
}

TEST_F(Player, PositionJumpAndPatternBreak) {
    struct Case {
        const char* what;
        int jump_channel, break_channel;  // -1: none
        uint8_t jump, brk;
        std::pair<int, int> next;  // position, row after row 10
    };
    const Case cases[] = {
        {"jump to 5", 0, -1, 5, 0, {5, 0}},
        {"break to 12", -1, 0, 0, 0x12, {1, 12}},
        {"jump then break", 0, 1, 3, 0x20, {3, 20}},
        {"break then jump", 1, 0, 3, 0x20, {3, 0}},
        {"break past row 63", -1, 0, 0, 0x99, {1, 0}},
        {"jump past the song's end", 0, -1, 40, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        ModuleRecipe mm = m;
        mm.song_length = 6;
        mm.order = {0, 1, 2, 3, 4, 5};  // position n plays pattern n
        mm.add_patterns(6);
        if (c.jump_channel >= 0) mm.cell(0, 10, c.jump_channel, 0, 0, 11, c.jump);
        if (c.break_channel >= 0) mm.cell(0, 10, c.break_channel, 0, 0, 13, c.brk);
        std::swap(m, mm);
        start();
        const auto rows = rows_played(6 * 12);
        ASSERT_GE(rows.size(), 12u);
        EXPECT_EQ(rows[10], std::make_pair(0, 10)) << c.what;
        EXPECT_EQ(rows[11], c.next) << c.what;
        std::swap(m, mm);
    }
}

TEST_F(Player, PatternLoopRepeatsRowsFourTimes) {
    m.cell(0, 4, 0, 0, 0, 14, 0x60);
    m.cell(0, 8, 0, 0, 0, 14, 0x63);
    start();
    const auto rows = rows_played(6 * 30);
    std::vector<int> seen;
    for (size_t i = 0; i < 30; ++i) seen.push_back(rows[i].second);
    const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 4, 5,  6,  7,  8,  4,
                                       5, 6, 7, 8, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(ch().loop_counter, -1);
}

TEST_F(Player, PatternDelayStretchesTheRow) {
    m.cell(0, 1, 0, 0, 0, 14, 0xE2);
    m.cell(0, 1, 1, 0, 0, 10, 0x01);  // volume slide down runs on ticks 1..17
    m.cell(0, 0, 1, 1, 428);
    start();
    steps(6);  // row 0
    EXPECT_EQ(song_row, 0);
    step();
    EXPECT_EQ(song_row, 1);
    EXPECT_EQ(song_speed, 18);
    steps(17);
    EXPECT_EQ(song_row, 1);
    EXPECT_EQ(ch(1).volume, 40 - 17);
    step();
    EXPECT_EQ(song_row, 2);
    EXPECT_EQ(song_speed, 6);
}

// Several delays in one row: the first one sets the row's length, and the next row plays at
// the speed from before the delay.
TEST_F(Player, PatternDelayOnSeveralChannelsOfOneRow) {
    struct Case {
        const char* what;
        std::vector<uint8_t> delays;  // the extended effect's parameter, channel by channel
        uint16_t row_speed;
    };
    const Case cases[] = {
        {"EE1 on two channels", {0xE1, 0xE1}, 12},
        {"EEF on four channels", {0xEF, 0xEF, 0xEF, 0xEF}, 96},
        {"EE3 then EE1", {0xE3, 0xE1}, 24},
    };
    for (const Case& c : cases) {
        ModuleRecipe mm = m;
        for (size_t ch = 0; ch < c.delays.size(); ++ch)
            mm.cell(0, 1, int(ch), 0, 0, 14, c.delays[ch]);
        std::swap(m, mm);
        start();
        steps(7);  // row 0, then tick 0 of row 1
        EXPECT_EQ(song_row, 1) << c.what;
        EXPECT_EQ(song_speed, c.row_speed) << c.what;
        steps(c.row_speed);
        EXPECT_EQ(song_row, 2) << c.what;
        EXPECT_EQ(song_speed, 6) << c.what;
        steps(6);
        EXPECT_EQ(song_row, 3) << c.what;
        std::swap(m, mm);
    }
}

// A set volume above 64 is kept; later slides start from it, and only the full volume is heard.
TEST_F(Player, SlidesStartFromASetVolumeAbove64) {
    m.cell(0, 0, 0, 1, 428, 12, 80);
    m.cell(0, 1, 0, 0, 0, 10, 0x02);  // slide down 2 a tick
    m.cell(0, 2, 0, 0, 0, 10, 0x10);  // slide up: at most full volume
    start();
    steps(6);
    EXPECT_EQ(ch().volume, 80);
    steps(6);
    EXPECT_EQ(ch().volume, 80 - 5 * 2);
    steps(2);
    EXPECT_EQ(ch().volume, 64);
}

// Pitches handed to the device on ticks 1..5 of row 0 (speed 6).
std::vector<uint16_t> row_pitches(int channel = 0) {
    std::vector<uint16_t> out;
    player_run_tick(recorder);
    for (int t = 1; t < 6; ++t) {
        player_run_tick(recorder);
        out.push_back(channel_state[channel].pitch);
    }
    return out;
}

TEST_F(Player, PitchEffectsTickByTick) {
    struct Case {
        const char* what;
        uint16_t period;
        uint8_t effect, parameter;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"slide up stops at 113", 120, 1, 20, {113, 113, 113, 113, 113}},
        {"slide down stops at 856", 808, 2, 20, {828, 848, 856, 856, 856}},
        // Vibrato speed 4 depth 8: positions 0, 4, 8, 12, 16 -> 0, 97, 180, 235, 255 times 8/128.
        {"vibrato", 428, 4, 0x48, {428, 434, 439, 442, 443}},
        {"arpeggio 0x37", 428, 0, 0x37, {360, 285, 428, 360, 285}},
        // Note 34 (B-3 is 36): offsets past the row play its highest note.
        {"arpeggio past the row", 127, 0, 0xF5, {113, 113, 127, 113, 113}},
    };
    for (const Case& c : cases) {
        ModuleRecipe mm = m;
        mm.cell(0, 0, 0, 2, c.period, c.effect, c.parameter);
        std::swap(m, mm);
        start();
        EXPECT_EQ(row_pitches(), c.expected) << c.what;
        std::swap(m, mm);
    }
}

TEST_F(Player, TonePortamentoSlidesWithoutRestarting) {
    m.cell(0, 0, 0, 1, 428);
    m.cell(0, 1, 0, 2, 214, 3, 100);
    start();
    steps(6);
    ASSERT_EQ(note_starts[0], 1);
    step();  // tick 0 of row 1: no pitch change, no restart
    EXPECT_EQ(ch().pitch, 428);
    EXPECT_EQ(note_starts[0], 1);
    EXPECT_EQ(ch().target_period, 214);
    EXPECT_EQ(ch().sample, 1);  // the named sample's loop settings apply from now on
    EXPECT_EQ(ch().volume, 20);
    std::vector<uint16_t> seen;
    for (int t = 1; t < 6; ++t) {
        step();
        seen.push_back(ch().pitch);
    }
    EXPECT_EQ(seen, (std::vector<uint16_t>{328, 228, 214, 214, 214}));
}

TEST_F(Player, VibratoPositionOrderOfEffectsFourAndSix) {
    m.cell(0, 0, 0, 1, 428, 4, 0x48);
    m.cell(0, 1, 0, 1, 428, 6, 0x00);  // a new note resets the position; 6 advances first
    start();
    std::vector<uint16_t> four = row_pitches();
    EXPECT_EQ(std::vector<uint16_t>(four.begin(), four.begin() + 3),
              (std::vector<uint16_t>{428, 434, 439}));
    std::vector<uint16_t> six = row_pitches();
    EXPECT_EQ(std::vector<uint16_t>(six.begin(), six.begin() + 2),
              (std::vector<uint16_t>{434, 439}));
}

TEST_F(Player, VolumeEffects) {
    struct Case {
        const char* what;
        uint8_t effect, parameter;
        std::vector<int16_t> expected;  // volume on ticks 0..5 (default volume 40)
    };
    const Case cases[] = {
        {"slide 0x35 goes up only", 10, 0x35, {40, 43, 46, 49, 52, 55}},
        {"slide down", 10, 0x0F, {40, 25, 10, 0, 0, 0}},
        {"set volume 80 stores 80", 12, 80, {80, 80, 80, 80, 80, 80}},
        {"fine volume up", 14, 0xA9, {49, 49, 49, 49, 49, 49}},
        {"note cut at 3", 14, 0xC3, {40, 40, 40, 0, 0, 0}},
        {"note cut at 0 cuts from tick 1", 14, 0xC0, {40, 0, 0, 0, 0, 0}},
        // Tremolo speed 8 depth 4 around 40: 40 + table * 4 / 64, advanced first.
        {"tremolo",
         7,
         0x84,
         {40, 40 + 180 * 4 / 64, 40 + 255 * 4 / 64, 40 + 180 * 4 / 64, 40, 40 - 180 * 4 / 64}},
    };
    for (const Case& c : cases) {
        ModuleRecipe mm = m;
        mm.cell(0, 0, 0, 1, 428, c.effect, c.parameter);
        std::swap(m, mm);
        start();
        std::vector<int16_t> seen;
        for (int t = 0; t < 6; ++t) {
            step();
            seen.push_back(ch().volume);
            EXPECT_EQ(ch().mix_volume, uint16_t(ch().volume)) << c.what;
        }
        EXPECT_EQ(seen, c.expected) << c.what;
        std::swap(m, mm);
    }
}

TEST_F(Player, TremoloStaysWithinRange) {
    for (uint8_t volume : {0, 4, 60, 64}) {
        ModuleRecipe mm = m;
        mm.samples[0].volume = volume;
        mm.cell(0, 0, 0, 1, 428, 7, 0xFF);
        std::swap(m, mm);
        start();
        for (int t = 0; t < 6; ++t) {
            step();
            EXPECT_GE(ch().volume, 0);
            EXPECT_LE(ch().volume, 64);
        }
        std::swap(m, mm);
    }
}

TEST_F(Player, RetriggerAndNoteDelay) {
    struct Case {
        const char* what;
        uint8_t parameter;
        int starts;  // note starts during the row (speed 6)
        bool active;
    };
    const Case cases[] = {
        {"E92 restarts on ticks 0, 2, 4", 0x92, 3, true},
        {"E90 only starts at tick 0", 0x90, 1, true},
        {"ED2 starts at tick 2", 0xD2, 1, true},
        {"ED0 never starts", 0xD0, 0, false},
        {"ED6 at speed 6 never starts", 0xD6, 0, false},
    };
    for (const Case& c : cases) {
        ModuleRecipe mm = m;
        mm.cell(0, 0, 0, 1, 428, 14, c.parameter);
        std::swap(m, mm);
        start();
        steps(6);
        EXPECT_EQ(note_starts[0], c.starts) << c.what;
        EXPECT_EQ(ch().active, c.active ? 1 : 0) << c.what;
        EXPECT_EQ(ch().volume, 40) << c.what;
        std::swap(m, mm);
    }
}

TEST_F(Player, FineSlidesAreHandedOnWithinTheDeviceRange) {
    m.cell(0, 0, 0, 1, 113);
    for (int r = 1; r < 8; ++r) m.cell(0, r, 0, 0, 0, 14, 0x1F);
    start();
    steps(6 * 8);
    EXPECT_EQ(ch().period, 113 - 7 * 15);
    EXPECT_EQ(ch().pitch, kLowestPitch);
}

TEST_F(Player, SongEndSilencesEveryChannelAndStartsAgain) {
    m.song_length = 2;
    m.order = {0, 1};
    m.cell(0, 0, 0, 1, 428);
    m.cell(1, 0, 1, 1, 428);
    start();
    steps(64 * 6 * 2);
    EXPECT_EQ(order_pos, 1);
    EXPECT_EQ(ch(1).active, 1);
    step();  // row 0 of position 0 again
    EXPECT_EQ(order_pos, 0);
    EXPECT_EQ(ch(1).active, 0);
    EXPECT_EQ(ch(1).volume, 0);
    EXPECT_EQ(ch(1).mix_volume, 0);
    EXPECT_EQ(ch(0).active, 1);  // its note starts again at once
}

TEST_F(Player, MusicVolumeScalesTheMixVolume) {
    m.cell(0, 0, 0, 1, 428);
    start();
    music_volume = 32;
    step();
    EXPECT_EQ(ch().mix_volume, 20);
    music_volume = 64;
}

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
TEST(PlayerNotes, PendingSampleFinetuneAndTarget) {
    SoundPc pc;
    music_volume = 64;
    ModuleRecipe m;
    m.samples = {SampleRecipe{16, 0, 40, 0, 1, fixture::ramp(32)},
                 SampleRecipe{16, 8, 20, 0, 1, fixture::ramp(32)}};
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
TEST(PlayerNotes, PitchEffectsBothWays) {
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
        m.samples = {SampleRecipe{16, 0, 40, 0, 1, fixture::ramp(32)}};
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

}  // namespace
