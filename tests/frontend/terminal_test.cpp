#include <gtest/gtest.h>

#include <unistd.h>
#include <string>

#include "frontend/common/terminal.h"

namespace {

// Feeds text to standard input through a pipe and reads keys as the dialogue does.
std::vector<int> keys_from(const std::string& input, int count) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const int saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    EXPECT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
    close(fds[1]);
    std::vector<int> keys;
    {
        host::Terminal terminal;
        for (int i = 0; i < count; ++i) keys.push_back(terminal.read_key());
    }
    dup2(saved, STDIN_FILENO);
    close(saved);
    return keys;
}

TEST(Terminal, SpecialKeysAreNotEscAndEndOfInputIs) {
    struct Case {
        std::string input;
        std::vector<int> keys;
    } cases[] = {
        {"4", {'4', 27}},                // then end of input: Esc, and again
        {"\x1b[A\x1b[B2", {'2', 27}},    // arrows
        {"\x1bOP\x1b[15~3", {'3', 27}},  // F1, F5
        {"\x1b[1;5C1", {'1', 27}},       // Ctrl+Right
        {"\x1b", {27, 27}},              // Esc alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys_from(c.input, int(c.keys.size())), c.keys) << c.input.size();
}

}  // namespace
