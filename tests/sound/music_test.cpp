#include <gtest/gtest.h>

#include <cstdlib>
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
            // The step from the loop's last byte back to its first is no bigger than the
            // largest step inside the loop.
            int largest = 0;
            for (uint32_t k = s.loop_start + 1; k < uint32_t(s.loop_start) + s.loop_length; ++k) {
                largest = std::max(largest, std::abs(byte(k) - byte(k - 1)));
            }
            const int join = std::abs(byte(s.loop_start) - byte(uint32_t(s.loop_start) + s.loop_length - 1));
            EXPECT_LE(join, largest) << "sample " << i + 1;
        } else {
            EXPECT_LE(std::abs(byte(s.length - 1u)), 1) << "sample " << i + 1;
        }
    }
}

TEST(MusicTest, OnePassLastsTheShowAndIsNeverSilent) {
    fixture::SoundPc pc;
    ASSERT_EQ(load_module(kCommitted.c_str(), 0), 1);
    player_init();
    music_volume = 64;
    int ticks = 0, silent_run = 0, longest_silence = 0;
    bool left_start = false;
    for (; ticks < 20000; ++ticks) {
        player_run_tick(PlayerDevice{});
        if (order_pos != 0) left_start = true;
        if (left_start && order_pos == 0) break;
        bool heard = false;
        for (uint16_t c = 0; c < 4; ++c) heard = heard || channel_state[c].mix_volume > 0;
        silent_run = heard ? 0 : silent_run + 1;
        longest_silence = std::max(longest_silence, silent_run);
    }
    EXPECT_EQ(ticks, 8576);  // about 122 s at 70.086 frames a second
    EXPECT_EQ(longest_silence, 0);
}

}  // namespace
