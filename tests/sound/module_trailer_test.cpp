/*
 * Checks the reason module_trailer_problem gives when the module at the end of a file cannot be
 * used, and that it gives none for a good one. Each case writes the prefix and then the bytes to a
 * temporary file, and song_length must be 0 afterwards even when the module was good.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/common/module_trailer.h"
#include "tests/sound/loader_fixture.h"

namespace {

std::vector<uint8_t> music() {
    std::ifstream f(UNCHAINED_SOURCE_DIR "/data/music.mod", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The module behind an executable, and what a strip or a cut leaves of it.
TEST(ModuleTrailer, SaysWhyTheMusicWouldNotPlay) {
    const std::vector<uint8_t> module = music();
    ASSERT_EQ(module.size(), 80'264u);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes, prefix;
        std::string problem;  // empty: none
    };
    // The module is looked for in the last 80264 bytes. So 100,000 zeros fail on their content and
    // 1000 on their length, while 300 bytes added behind move the start 300 bytes into the module,
    // away from its title.
    const Case cases[] = {
        {"the module behind a program", module, std::vector<uint8_t>(5000, 0x90), ""},
        {"a stripped program", {}, std::vector<uint8_t>(100'000, 0), "the song length is 0"},
        {"a small file",
         {},
         std::vector<uint8_t>(1000, 0),
         "the file is 1000 bytes, shorter than the 80264-byte module behind it"},
        {"a program with bytes added behind its module", std::vector<uint8_t>(300, 0x1B), module,
         "no known signature and not a 15-sample module: the title is not text"},
    };
    for (const Case& c : cases) {
        fixture::TempFile f(c.bytes, c.prefix);
        const std::optional<std::string> problem = module_trailer_problem(f.path);
        EXPECT_EQ(problem.value_or(""), c.problem) << c.what;
        EXPECT_EQ(song_length, 0) << c.what;  // nothing stays loaded
    }
    EXPECT_EQ(module_trailer_problem("/nonexistent/unchained").value_or(""),
              "cannot open: No such file or directory");
    EXPECT_EQ(module_trailer_problem(UNCHAINED_BINARY_DIR "/unchained-record"), std::nullopt);
}

}  // namespace
