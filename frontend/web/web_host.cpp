// The page's host: the program on the stand-in PC inside the browser. The page calls web_run
// once; the demo's blocking waits yield to the browser through ASYNCIFY (web_sleep, web_read_key),
// so the demo and the stand-in run unchanged. Two ways to run:
// - real time: the page's clock drives the machine, frames and sound go to the page as they are
//   made, keys come from the page as set-1 bytes;
// - virtual time up to a frame: the frame's hashes (and optionally the first seconds of sound)
//   are reported as the recorder writes them, for tests.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "core/demo.h"
#include "frontend/common/scene_tracker.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"

// The page's side (page.js), reached through Module.page: JavaScript, which the formatter
// would break.
// clang-format off
EM_JS(void, web_console, (const char* text, int length), {
    Module.page.consoleWrite(UTF8ToString(text, length));
});
EM_JS(void, web_video_mode, (int mode), { Module.page.videoMode(mode); });
EM_JS(void, web_frame, (const uint8_t* rgba, double number, int scene, double late_ms), {
    Module.page.frame(HEAPU8.subarray(rgba, rgba + 256000), number, scene, late_ms);
});
EM_JS(void, web_audio, (const int16_t* samples, int count), {
    Module.page.audio(HEAP16.subarray(samples >> 1, (samples >> 1) + count));
});
EM_JS(void, web_result, (const char* line), { Module.page.result(UTF8ToString(line)); });
EM_ASYNC_JS(int, web_read_key, (), { return await Module.page.readKey(); });
// Called once a display frame while the page waits: a plain callback, no promise.
EM_JS(void, web_sleep, (double ms), { Asyncify.handleSleep(wake => Module.page.sleep(ms, wake)); });
// clang-format on

namespace {

using platform::Picos;

uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The page's clock in picoseconds.
Picos page_clock() { return Picos(emscripten_get_now() * 1e9); }

// Sound handed to the page at once: at most this much (after a stall, the newest part).
constexpr size_t kAudioMostSamples = platform::Machine::kAudioRate * 2 * 80 / 1000;
// A virtual-time run gives the page a moment to draw this often (page clock, ms).
constexpr double kYieldEveryMs = 100;
// In real time the machine runs at most this far ahead of the page's clock: one display frame.
// The page wakes a little before the machine's next event and runs it through the next frame's
// events in one go; a timer that fires that much late still leaves the frame on time.
constexpr Picos kLead = platform::VgaTiming::kDotsPerFrame * 40'000'000 / 1007;
constexpr Picos kWakeEarly = platform::kPicosPerSecond * 2 / 1000;
// A machine that cannot keep up still lets the page draw and take keys this often.
constexpr Picos kLongestRun = 2 * kLead;

// The page writes the wasm it loaded here: the program file, with the module at its end.
constexpr const char* kProgramFile = "/unchained.wasm";

// Thrown once the frame (and the sound) asked for are reported: the run is complete.
struct Reported {};

struct RunOptions {
    std::string answers;  // dialogue keys; then the page's keys (real time) or Esc
    bool real_time = true;
    uint64_t stop_frame = 0;     // virtual time: report this frame
    uint64_t audio_samples = 0;  // virtual time: and the CRC-32 of this many 16-bit samples
};

class WebHost final : public platform::Host {
public:
    explicit WebHost(const RunOptions& options) : options_(options) {}

    void attach(platform::Machine& machine) { machine_ = &machine; }
    void key(uint8_t byte) { keys_.push_back(byte); }
    std::vector<int16_t> take_sound() { return std::move(sound_); }

    // The host clock the machine follows: the page's time, up to a lead ahead of it.
    Picos clock() {
        if (origin_ < 0) origin_ = page_clock();
        return page_time() + lead_;
    }

    // Asked to wait until the host clock has gone on by the duration. A moment within the lead
    // of the page's time is reached at once, the clock jumping to it; for a later one the page
    // sleeps until a little before it, and the clock then runs the whole lead ahead.
    void sleep(Picos duration) {
        const Picos until = clock() + duration;
        const Picos now = page_time();
        if (until - now > kLead) {
            yield(double(until - kWakeEarly - now) / 1e9);
            lead_ = kLead;
        } else if (emscripten_get_now() - last_yield_ms_ >= double(kLongestRun) / 1e9) {
            yield(0);
            lead_ = kLead;
        } else {
            lead_ = until - now;
        }
    }

    void console_write(std::string_view text) override {
        web_console(text.data(), int(text.size()));
    }

    int read_key() override {
        if (next_answer_ < options_.answers.size())
            return static_cast<unsigned char>(options_.answers[next_answer_++]);
        return options_.real_time ? web_read_key() : 27;
    }

    void video_mode_set(uint8_t mode) override { web_video_mode(mode); }

    void frame_composed(const platform::Frame& frame) override {
        scenes_.frame_composed(frame.number);
        const int scene = scenes_.scene();
        if (options_.real_time) {
            const Picos late = page_time() - frame.time;
            web_frame(rgba(frame), double(frame.number), scene, double(late) / 1e9);
            feed_audio();
            return;
        }
        take_audio();
        if (frame.number == options_.stop_frame) {
            char line[48];
            std::snprintf(line, sizeof line, "frame %llu %08x %08x",
                          (unsigned long long)frame.number,
                          crc32_update(0, frame.pixels.data(), frame.pixels.size()),
                          crc32_update(0, frame.dac.data(), frame.dac.size()));
            hash_line_ = line;
            web_frame(rgba(frame), double(frame.number), scene, 0);
        }
        if (!hash_line_.empty() && sound_.size() >= options_.audio_samples) report();
        if (emscripten_get_now() - last_yield_ms_ >= kYieldEveryMs) {
            // Progress on the way; once the frame is reached it stays on the canvas.
            if (hash_line_.empty()) web_frame(rgba(frame), double(frame.number), scene, 0);
            yield();
        }
    }

    void poll() override {
        if (!options_.real_time) {
            if (emscripten_get_now() - last_yield_ms_ >= kYieldEveryMs) yield();
            return;
        }
        // A key released within the frame it was pressed in keeps its break code until the next
        // frame, so a quick tap reaches a scene that looks at the last scan code once a frame.
        while (!keys_.empty()) {
            const uint8_t byte = keys_.front();
            keys_.pop_front();
            if (byte == 0xE0 || byte == 0xE1) machine_->keyboard().send(byte);
            else if (byte & 0x80) machine_->keyboard().tap_release(uint8_t(byte & 0x7F));
            else machine_->keyboard().press(byte);
        }
        feed_audio();
    }

    // The program ended before the frame was reached.
    void ended(int status) {
        if (options_.real_time || reported_) return;
        char line[64];
        std::snprintf(line, sizeof line, "ended with status %d before frame %llu", status,
                      (unsigned long long)options_.stop_frame);
        web_result(line);
    }

private:
    Picos page_time() const { return page_clock() - origin_; }

    void yield(double ms = 0) {
        web_sleep(ms);
        last_yield_ms_ = emscripten_get_now();
    }

    const uint8_t* rgba(const platform::Frame& frame) {
        std::array<uint32_t, 256> colours{};
        if (!frame.blanked) {
            for (int i = 0; i < 256; ++i) {
                auto widen = [&](int c) {
                    const uint32_t v = frame.dac[size_t(i * 3 + c)] & 0x3F;
                    return (v << 2) | (v >> 4);
                };
                colours[size_t(i)] = widen(0) | widen(1) << 8 | widen(2) << 16 | 0xFF000000u;
            }
        }
        for (size_t p = 0; p < frame.pixels.size(); ++p)
            rgba_[p] = frame.blanked ? 0xFF000000u : colours[frame.pixels[p]];
        return reinterpret_cast<const uint8_t*>(rgba_.data());
    }

    void take_audio() {
        machine_->sync_audio();
        std::vector<int16_t>& pending = machine_->audio_pending();
        const size_t wanted = size_t(options_.audio_samples);
        const size_t taken = std::min(wanted - std::min(wanted, sound_.size()), pending.size());
        sound_.insert(sound_.end(), pending.begin(), pending.begin() + ptrdiff_t(taken));
        pending.clear();
    }

    void report() {
        std::string line = hash_line_;
        if (options_.audio_samples) {
            const uint32_t crc = crc32_update(0, reinterpret_cast<const uint8_t*>(sound_.data()),
                                              sound_.size() * 2);  // little-endian, as in a WAV
            char field[16];
            std::snprintf(field, sizeof field, " %08x", crc);
            line += field;
        }
        reported_ = true;
        web_result(line.c_str());
        throw Reported{};
    }

    // The sound up to the page's time goes to the page; what the machine made ahead of it
    // waits for the next call, so the lead does not deepen the page's queue.
    void feed_audio() {
        std::vector<int16_t>& pending = machine_->audio_pending();
        const uint64_t first = machine_->audio_frames_made() - pending.size() / 2;
        const uint64_t due = uint64_t((__int128)page_time() * platform::Machine::kAudioRate /
                                      platform::kPicosPerSecond);
        const size_t ready = due > first ? std::min(pending.size(), size_t(due - first) * 2) : 0;
        const size_t skip =
            ready > kAudioMostSamples ? (ready - kAudioMostSamples) & ~size_t(1) : 0;
        if (ready > skip) web_audio(pending.data() + skip, int(ready - skip));
        pending.erase(pending.begin(), pending.begin() + ptrdiff_t(ready));
    }

    RunOptions options_;
    platform::Machine* machine_ = nullptr;
    size_t next_answer_ = 0;
    std::deque<uint8_t> keys_;
    std::array<uint32_t, 64000> rgba_{};
    std::vector<int16_t> sound_;
    std::string hash_line_;
    bool reported_ = false;
    host::SceneTracker scenes_;
    Picos origin_ = -1;  // the page's clock at the machine's first reading
    Picos lead_ = 0;     // how far the host clock runs ahead of the page's time
    double last_yield_ms_ = 0;
};

WebHost* g_host = nullptr;
std::vector<int16_t> g_sound;  // the sound of the last virtual-time run, for the page to read

int run(const RunOptions& options) {
    platform::MachineConfig config;
    config.program_path = kProgramFile;
    if (options.real_time) {
        config.clock = platform::ClockMode::Real;
        config.host_clock = [] { return g_host->clock(); };
        config.host_sleep = [](Picos duration) { g_host->sleep(duration); };
    } else {
        config.clock = platform::ClockMode::Virtual;
        config.collect_audio = options.audio_samples > 0;
    }
    WebHost host(options);
    g_host = &host;
    int status = 0;
    {
        platform::Machine machine(host, config);
        host.attach(machine);
        machine.make_current();
        try {
            status = demo_main();
        } catch (const platform::ProgramExit& e) {
            status = e.status;
        } catch (const Reported&) {
        }
        host.ended(status);
    }
    g_sound = host.take_sound();
    g_host = nullptr;
    return status;
}

}  // namespace

extern "C" {

// answers: one byte per dialogue key (27 for Esc). stop_frame < 0: real time.
EMSCRIPTEN_KEEPALIVE int web_run(const char* answers, double stop_frame, double audio_seconds) {
    RunOptions options;
    options.answers = answers;
    options.real_time = stop_frame < 0;
    if (!options.real_time) {
        options.stop_frame = uint64_t(stop_frame);
        options.audio_samples = uint64_t(audio_seconds * platform::Machine::kAudioRate) * 2;
    }
    return run(options);
}

// The first seconds of sound of the last virtual-time run with audio: 44.1 kHz stereo 16-bit.
EMSCRIPTEN_KEEPALIVE const int16_t* web_sound_data() { return g_sound.data(); }
EMSCRIPTEN_KEEPALIVE int web_sound_samples() { return int(g_sound.size()); }

// A set-1 byte from the page's keyboard: make code, or make code + 80h for a break.
EMSCRIPTEN_KEEPALIVE void web_key(int byte) {
    if (g_host) g_host->key(uint8_t(byte));
}
}
