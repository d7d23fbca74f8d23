// The window host's command line: what each line asks of the host, the keys it answers the
// dialogue with, and what goes on to the program.
#include "frontend/sdl/options.h"

#include <gtest/gtest.h>

namespace {

using host::Scaling;

struct Case {
    std::vector<std::string> line;
    // One key per menu: the card, then the middle digit of the port, the DMA channel and the
    // rate's place in the menu. "sb:230:3:10000" gives 2, 3, 3, 1. Fields left out or empty take
    // defaults, so "sb::3" gives 2233 with port 220 and 21 kHz.
    std::string answers;               // dialogue keys; "!" = the line is refused
    // Options the host does not know pass through in order with their values, and after "--" even
    // known ones do.
    std::vector<std::string> program;  // arguments handed to the program
    // A row that leaves this and scene out still checks them, against the values the parser must
    // leave when the line does not mention them.
    Scaling scaling = Scaling::Sharp;
    int scene = 1;
};

TEST(WindowOptions, LinesGiveTheirAnswers) {
    const Case cases[] = {
        {{}, "", {}},
        {{"--sound", "none"}, "4", {}},
        {{"--sound", "gus"}, "12", {}},
        {{"--sound", "gus:240"}, "14", {}},
        {{"--sound", "gus:0x220"}, "12", {}},
        {{"--sound", "gus:260"}, "!", {}},
        {{"--sound", "sb"}, "2213", {}},
        {{"--sound", "sb:230:3:10000"}, "2331", {}},
        {{"--sound", "sb:260h:0:16k"}, "2602", {}},
        {{"--sound", "sb::3"}, "2233", {}},
        {{"--sound", "sb:220:1:40000"}, "!", {}},  // the plain card's menu has no 40 kHz
        {{"--sound", "sb16"}, "3215", {}},
        {{"--sound", "sb16:240:1:30"}, "3414", {}},
        {{"--sound", "sb16:220:2"}, "!", {}},
        {{"--sound", "sb:270"}, "!", {}},
        {{"--sound", "sb:220:1:21000:9"}, "!", {}},
        {{"--sound", "adlib"}, "!", {}},
        {{"--sound"}, "!", {}},
        {{"extra"}, "", {"extra"}},
        {{"--sound", "none", "--bogus", "x"}, "4", {"--bogus", "x"}},
        {{"--", "--sound", "none"}, "", {"--sound", "none"}},
        {{"--scaling", "integer", "--scene", "8"}, "", {}, Scaling::Integer, 8},
        {{"--scaling", "nearest"}, "", {}, Scaling::Nearest},
        {{"--scaling", "smooth"}, "!", {}},
        {{"--scene", "0"}, "!", {}},
        {{"--scene", "3x"}, "!", {}},
        {{"--window", "100x100"}, "!", {}},
        {{"--dialogue", "mail"}, "!", {}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.line) line += a + " ";
        // Fresh for each line, so no setting from an earlier line can satisfy a later check.
        host::WindowOptions options;
        std::string error;
        const bool ok = host::parse_window_options(c.line, options, error);
        // A refusal must also give a reason in error; the options are not looked at, since a
        // refused line promises nothing about them.
        if (c.answers == "!") {
            EXPECT_FALSE(ok) << line;
            EXPECT_FALSE(error.empty()) << line;
            continue;
        }
        ASSERT_TRUE(ok) << line << ": " << error;
        EXPECT_EQ(options.answers, c.answers) << line;
        EXPECT_EQ(options.program_arguments, c.program) << line;
        EXPECT_EQ(options.scaling, c.scaling) << line;
        EXPECT_EQ(options.scene, c.scene) << line;
    }
}

// Help and version only set flags here: the parse still succeeds and the other options on the same
// line take effect.
TEST(WindowOptions, WindowSizeFullScreenAndDialogue) {
    host::WindowOptions options;
    std::string error;
    ASSERT_TRUE(host::parse_window_options(
        {"--window", "1280x1024", "--fullscreen", "--dialogue", "window", "--help", "--version"},
        options, error));
    EXPECT_EQ(options.width, 1280);
    EXPECT_EQ(options.height, 1024);
    EXPECT_TRUE(options.fullscreen);
    EXPECT_EQ(options.dialogue, host::DialogueWhere::Window);
    EXPECT_TRUE(options.help);
    EXPECT_TRUE(options.version);
}

}  // namespace
