#include "frontend/common/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace host {

namespace {

termios g_saved{};
bool g_saved_valid = false;

void restore_saved() {
    if (g_saved_valid) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

void on_signal(int sig) {
    restore_saved();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

Terminal::Terminal() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &g_saved) != 0) return;
    g_saved_valid = true;
    termios raw = g_saved;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
    raw_ = true;
    std::atexit(restore_saved);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT})
        std::signal(sig, on_signal);
}

Terminal::~Terminal() { restore(); }

void Terminal::restore() {
    if (raw_) restore_saved();
    raw_ = false;
}

int Terminal::read_byte(int timeout_ms) {
    if (ended_) return -2;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int r = poll(&p, 1, timeout_ms);
    if (r == 0) return -1;
    if (r < 0) return -1;
    unsigned char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n <= 0) {
        ended_ = true;
        return -2;
    }
    return c;
}

// Esc followed at once by '[' or 'O' starts a sequence (arrows, function keys): swallow it up
// to its final byte, so it never reads as Esc.
int Terminal::decode(int first) {
    if (first != 27) return first;
    const int second = read_byte(raw_ ? 30 : 0);
    if (second == -1 || second == -2) return 27;
    if (second != '[' && second != 'O') return second == 27 ? 27 : -1;
    for (;;) {
        const int c = read_byte(30);
        if (c < 0) return -1;
        if (c >= 0x40 && c <= 0x7E && !(second == '[' && c == '[')) return -1;
    }
}

int Terminal::read_key() {
    for (;;) {
        const int c = read_byte(-1);
        if (c == -2) return 27;
        if (c < 0) continue;
        const int key = decode(c);
        if (key >= 0) return key;
    }
}

// During the show the end of input is no key: only a real Esc ends the show early.
int Terminal::poll_key() {
    const int c = read_byte(0);
    if (c < 0) return -1;
    return decode(c);
}

}  // namespace host
