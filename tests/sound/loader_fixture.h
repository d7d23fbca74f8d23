// Small modules built in code, written to a temporary file, and a stand-in PC to load them on.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "sound/module.h"
#include "sound/sound.h"

namespace fixture {

struct QuietHost : platform::Host {
    int read_key() override { return 27; }
    void console_write(std::string_view) override {}
};

// A machine made current for the test's lifetime; device_code chooses the sample path.
struct SoundPc {
    QuietHost host;
    platform::Machine machine;
    explicit SoundPc(uint16_t device = kDeviceSoundBlaster, bool cards = false)
        : machine(host, config(cards)) {
        machine.make_current();
        device_code = device;
    }
    static platform::MachineConfig config(bool cards) {
        platform::MachineConfig c;
        c.sound_cards = cards;
        return c;
    }
};

struct SampleRecipe {
    uint16_t words = 0;
    uint8_t finetune = 0;
    uint8_t volume = 64;
    uint16_t loop_start = 0;   // as stored (words in 31-sample files)
    uint16_t loop_length = 1;  // as stored
    std::vector<int8_t> data;  // padded or cut to words * 2
};

struct ModuleRecipe {
    std::string signature = "M.K.";  // empty: the 15-sample form
    uint16_t channels = 4;
    uint8_t song_length = 1;
    std::vector<uint8_t> order = {0};
    std::vector<SampleRecipe> samples;           // from sample 1
    std::vector<std::vector<uint8_t>> patterns;  // raw file cells, channels * 256 bytes each

    int sample_slots() const { return signature.empty() ? 15 : 31; }

    void add_patterns(int count) {
        while (int(patterns.size()) < count) patterns.emplace_back(size_t(channels) * 256, 0);
    }
    // A cell as a tracker stores it.
    void cell(int pattern, int row, int channel, uint8_t sample, uint16_t period,
              uint8_t effect = 0, uint8_t parameter = 0) {
        add_patterns(pattern + 1);
        uint8_t* c = &patterns[size_t(pattern)][size_t((row * channels + channel) * 4)];
        c[0] = uint8_t((sample & 0xF0) | ((period >> 8) & 0x0F));
        c[1] = uint8_t(period);
        c[2] = uint8_t(((sample & 0x0F) << 4) | (effect & 0x0F));
        c[3] = parameter;
    }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out(20, 'T');
        for (int i = 0; i < sample_slots(); ++i) {
            const SampleRecipe s = i < int(samples.size()) ? samples[size_t(i)] : SampleRecipe{};
            for (int k = 0; k < 22; ++k) out.push_back(0);
            out.push_back(uint8_t(s.words >> 8));
            out.push_back(uint8_t(s.words));
            out.push_back(s.finetune);
            out.push_back(s.volume);
            out.push_back(uint8_t(s.loop_start >> 8));
            out.push_back(uint8_t(s.loop_start));
            out.push_back(uint8_t(s.loop_length >> 8));
            out.push_back(uint8_t(s.loop_length));
        }
        out.push_back(song_length);
        out.push_back(127);
        for (int i = 0; i < 128; ++i) out.push_back(i < int(order.size()) ? order[size_t(i)] : 0);
        if (!signature.empty()) out.insert(out.end(), signature.begin(), signature.begin() + 4);
        // As many patterns as the order list names, blank where none was written.
        size_t needed = 0;
        for (int i = 0; i < 128; ++i) {
            const size_t entry = i < int(order.size()) ? order[size_t(i)] : 0;
            if (entry < 255) needed = std::max(needed, entry + 1);
        }
        for (size_t i = 0; i < std::max(needed, patterns.size()); ++i) {
            if (i < patterns.size()) {
                out.insert(out.end(), patterns[i].begin(), patterns[i].end());
            } else {
                out.insert(out.end(), size_t(channels) * 256, 0);
            }
        }
        for (const SampleRecipe& s : samples) {
            for (uint32_t k = 0; k < uint32_t(s.words) * 2; ++k) {
                out.push_back(uint8_t(k < s.data.size() ? s.data[k] : 0));
            }
        }
        return out;
    }
};

// A file that lives as long as the object.
struct TempFile {
    std::string path;
    explicit TempFile(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& prefix = {}) {
        char name[] = "/tmp/unchained-mod-XXXXXX";
        const int fd = mkstemp(name);
        path = name;
        if (fd >= 0) {
            if (!prefix.empty() && write(fd, prefix.data(), prefix.size()) < 0) path.clear();
            if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) < 0) path.clear();
            close(fd);
        }
    }
    ~TempFile() { std::remove(path.c_str()); }
};

inline std::vector<int8_t> constant(size_t n, int8_t v) { return std::vector<int8_t>(n, v); }

inline std::vector<int8_t> ramp(size_t n) {
    std::vector<int8_t> d(n);
    for (size_t i = 0; i < n; ++i) d[i] = int8_t(i * 7 + 3);
    return d;
}

// Loads recipe on the current machine; 1 or 0 as load_module returns.
inline uint16_t load(const ModuleRecipe& recipe) {
    TempFile f(recipe.bytes());
    return load_module(f.path.c_str(), 0);
}

}  // namespace fixture
