// A stand-in PC in virtual time for tests, with scripted dialogue keys and captured output.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace test {

class ScriptHost : public platform::Host {
public:
    std::deque<int> keys;
    std::string output;
    std::vector<uint64_t> frames;
    std::vector<uint8_t> modes;

    void console_write(std::string_view text) override { output.append(text); }
    int read_key() override {
        // An exhausted script answers 27, the Escape code, from then on, so code waiting for a key
        // still gets one.
        if (keys.empty()) return 27;
        const int k = keys.front();
        keys.pop_front();
        return k;
    }
    void video_mode_set(uint8_t mode) override { modes.push_back(mode); }
    void frame_composed(const platform::Frame& frame) override { frames.push_back(frame.number); }
};

struct TestMachine {
    explicit TestMachine(platform::MachineConfig config = {}) : machine(host, adjust(config)) {
        machine.make_current();
    }
    // Overrides only the clock and audio collection; whatever else the caller configured, sound
    // cards included, stays.
    static platform::MachineConfig adjust(platform::MachineConfig c) {
        c.clock = platform::ClockMode::Virtual;
        c.collect_audio = false;
        return c;
    }
    // Declared before machine, so the host is constructed before the machine that receives it and
    // destroyed after it.
    ScriptHost host;
    platform::Machine machine;
};

}  // namespace test
