// The whole show, frame for frame: the recorded hashes must match the kept ones at every
// frame listed, and the show must last as long as it did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

std::map<uint64_t, std::string> read_hashes(const std::string& path) {
    std::map<uint64_t, std::string> hashes;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        uint64_t frame = 0;
        std::string pixels, dac;
        fields >> frame >> pixels >> dac;
        hashes[frame] = pixels + " " + dac;
    }
    return hashes;
}

TEST(ShowRegression, KeptFramesAreUnchanged) {
    const std::string recorded = testing::TempDir() + "show-hashes.txt";
    const std::string command = UNCHAINED_BINARY_DIR
                                "/unchained-record --quiet --answers 4 --hashes " +
                                recorded + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto kept = read_hashes(UNCHAINED_SOURCE_DIR "/tests/frontend/show_frames.txt");
    const auto now = read_hashes(recorded);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(now.rbegin()->first, kept.rbegin()->first) << "the show's length changed";
    for (const auto& [frame, hash] : kept) {
        const auto it = now.find(frame);
        ASSERT_NE(it, now.end()) << "frame " << frame << " was not shown";
        EXPECT_EQ(it->second, hash) << "frame " << frame;
    }
}

}  // namespace
