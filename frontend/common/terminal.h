// The controlling terminal as the DOS console: keys one at a time without echo (raw mode,
// restored on every exit path), escape sequences of special keys kept apart from Esc.
#pragma once

namespace host {

class Terminal {
public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Blocks for one key: its character code, 27 for Esc alone, 27 at end of input.
    int read_key();
    // A key if one is waiting, else -1 (also at the end of input).
    int poll_key();
    void restore();
    bool is_terminal() const { return raw_; }

private:
    int read_byte(int timeout_ms);  // -1 none yet, -2 end of input
    int decode(int first);

    bool raw_ = false;
    bool ended_ = false;
};

}  // namespace host
