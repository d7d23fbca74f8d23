#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/state.h"
#include "sound/gus.h"
#include "sound/player.h"
#include "tests/sound/loader_fixture.h"

namespace {

const std::string kCommitted = UNCHAINED_SOURCE_DIR "/data/music.mod";

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The 31 sample slots of a module file of 20 patterns: name and the bytes of its data.
struct FileSample {
    std::string name;
    std::vector<int8_t> data;
};
std::vector<FileSample> file_samples(const std::vector<uint8_t>& file) {
    std::vector<FileSample> samples(31);
    size_t at = 1084 + 20 * 1024;
    for (size_t i = 0; i < samples.size(); ++i) {
        const char* name = reinterpret_cast<const char*>(&file[20 + 30 * i]);
        samples[i].name.assign(name, strnlen(name, 22));
        const size_t bytes = size_t(file[42 + 30 * i] << 8 | file[43 + 30 * i]) * 2;
        samples[i].data.assign(file.begin() + long(at), file.begin() + long(at + bytes));
        at += bytes;
    }
    return samples;
}

TEST(MusicTest, GeneratorMakesTheCommittedModule) {
    char dir[] = "/tmp/unchained-music-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string out = std::string(dir) + "/music.mod";
    const std::string command = std::string(UNCHAINED_BINARY_DIR "/make_music ") + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> made = read_file(out);
    std::remove(out.c_str());
    rmdir(dir);
    const std::vector<uint8_t> committed = read_file(kCommitted);
    ASSERT_EQ(committed.size(), 80264u);
    EXPECT_TRUE(made == committed) << "regenerate data/music.mod with make_music";
}

TEST(MusicTest, TheShowsModule) {
    fixture::SoundPc pc;
    ASSERT_EQ(load_module(kCommitted.c_str(), 0), 1);
    EXPECT_EQ(sample_count, 31);
    EXPECT_EQ(channel_count, 4);
    EXPECT_EQ(song_length, 33);
    EXPECT_EQ(pattern_count, 20);
}

TEST(MusicTest, SamplesJoinAtTheirLoopsAndEndInSilence) {
    fixture::SoundPc pc(kDeviceGravis, true);  // the card path keeps every sample whole
    ASSERT_EQ(gus_detect(0x240), 1);
    device_code = kDeviceGravis;
    ASSERT_EQ(load_module(kCommitted.c_str(), 0), 1);
    for (uint16_t i = 0; i < sample_count; ++i) {
        const SampleEntry& s = sample_table[i];
        if (s.length == 0) continue;
        auto byte = [&](uint32_t k) { return int(int8_t(gus_peek(s.card_start + k))); };
        if (s.looped) {
            const uint32_t last = uint32_t(s.loop_start) + s.loop_length - 1;
            // The step from the loop's last byte back to its first is no bigger than the
            // largest step inside the loop.
            int largest = 0;
            for (uint32_t k = s.loop_start + 1u; k <= last; ++k) {
                largest = std::max(largest, std::abs(byte(k) - byte(k - 1)));
            }
            EXPECT_LE(std::abs(byte(s.loop_start) - byte(last)), largest) << "sample " << i + 1;
            // The card comes back one byte before the loop start: that byte is the loop's last.
            ASSERT_GE(s.loop_start, 1) << "sample " << i + 1;
            EXPECT_EQ(s.card_loop_start, s.card_start + s.loop_start - 1) << "sample " << i + 1;
            EXPECT_EQ(int(int8_t(gus_peek(s.card_loop_start))), byte(last)) << "sample " << i + 1;
        } else {
            EXPECT_LE(std::abs(byte(s.length - 1u)), 1) << "sample " << i + 1;
        }
    }
}

// Plays one pass on the player alone, calling `each` after every tick; returns the ticks.
template <typename Each>
int play_one_pass(Each each) {
    player_init();
    music_volume = 64;
    int ticks = 0;
    bool left_start = false;
    for (; ticks < 20000; ++ticks) {
        player_run_tick(PlayerDevice{});
        if (order_pos != 0) left_start = true;
        if (left_start && order_pos == 0) break;
        each(ticks);
    }
    return ticks;
}

TEST(MusicTest, OnePassOutlastsTheShowAndIsNeverSilent) {
    fixture::SoundPc pc;
    ASSERT_EQ(load_module(kCommitted.c_str(), 0), 1);
    // From the first frame of scene 1 to the end of the final fade (its last 128 frames) the
    // show runs 8,614 frames: the whole fade carries the outro, and the song never starts again.
    constexpr int kShowEnd = 8614, kFadeStart = kShowEnd - 128;
    int silent_run = 0, longest_silence = 0;
    uint16_t at_fade_start = 0, at_show_end = 0;
    const int ticks = play_one_pass([&](int t) {
        bool heard = false;
        for (uint16_t c = 0; c < 4; ++c) heard = heard || channel_state[c].mix_volume > 0;
        silent_run = heard ? 0 : silent_run + 1;
        longest_silence = std::max(longest_silence, silent_run);
        if (t == kFadeStart) at_fade_start = order_pos;
        if (t == kShowEnd) at_show_end = order_pos;
    });
    EXPECT_EQ(ticks, 8640);
    EXPECT_EQ(longest_silence, 0);
    EXPECT_EQ(at_fade_start, song_length - 1);
    EXPECT_EQ(at_show_end, song_length - 1);
}

// Through the software mixer a frame's sample is the sum over the channels of sample byte times
// mix volume; bounding each channel by its sample's largest byte bounds the whole song's peak.
TEST(MusicTest, TheMixStaysBelowMinusOneDecibelOfFullScale) {
    fixture::SoundPc pc;
    ASSERT_EQ(load_module(kCommitted.c_str(), 0), 1);
    std::vector<int> largest;
    for (const FileSample& s : file_samples(read_file(kCommitted))) {
        int top = 0;
        for (int8_t v : s.data) top = std::max(top, std::abs(int(v)));
        largest.push_back(top);
    }
    int worst = 0;
    play_one_pass([&](int) {
        int sum = 0;
        for (uint16_t c = 0; c < 4; ++c) {
            sum += largest[channel_state[c].sample] * (channel_state[c].mix_volume & 0xFF);
        }
        worst = std::max(worst, sum);
    });
    EXPECT_LE(worst, 29204);  // 32768 at -1 dB
}

// The crash and the open hat are left to ring: the next note on their channel comes only after
// the sample has decayed below 1/16 of full scale at the pitch it was struck.
TEST(MusicTest, NothingCutsARingingCrashOrOpenHat) {
    const std::vector<uint8_t> file = read_file(kCommitted);
    ASSERT_EQ(file.size(), 80264u);
    const std::vector<FileSample> samples = file_samples(file);
    std::vector<size_t> ring(samples.size(), 0);  // bytes up to the last one of 8 or more
    for (size_t i = 0; i < samples.size(); ++i) {
        for (size_t k = 0; k < samples[i].data.size(); ++k) {
            if (std::abs(int(samples[i].data[k])) >= 8) ring[i] = k + 1;
        }
    }
    // Every note of one pass as (tick, channel, sample, period), speed commands followed.
    struct Note {
        int tick, channel, sample, period;
    };
    std::vector<Note> notes;
    int tick = 0, speed = 6;
    for (int pos = 0; pos < file[950]; ++pos) {
        const uint8_t* pattern = &file[1084 + size_t(file[952 + pos]) * 1024];
        for (int row = 0; row < 64; ++row) {
            for (int ch = 0; ch < 4; ++ch) {
                const uint8_t* c = pattern + (row * 4 + ch) * 4;
                const int period = (c[0] & 0x0F) << 8 | c[1];
                if (period) notes.push_back({tick, ch, (c[0] & 0xF0) | c[2] >> 4, period});
                if ((c[2] & 0x0F) == 0x0F && c[3] > 0 && c[3] < 32) speed = c[3];
            }
            tick += speed;
        }
    }
    int checked = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        const size_t s = size_t(notes[i].sample - 1);
        if (samples[s].name != "crash" && samples[s].name != "hihat open") continue;
        size_t next = i + 1;
        while (next < notes.size() && notes[next].channel != notes[i].channel) ++next;
        if (next == notes.size()) continue;
        const double bytes_per_tick = 3546836.0 / notes[i].period / 70.086;
        EXPECT_GE(notes[next].tick - notes[i].tick, double(ring[s]) / bytes_per_tick)
            << samples[s].name << " at tick " << notes[i].tick;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
