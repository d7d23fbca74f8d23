#include "frontend/mod/engine.h"

#include <algorithm>
#include <cstdio>

#include "pc/pc.h"
#include "platform/gus.h"
#include "sound/gus.h"
#include "sound/mixer.h"
#include "sound/module.h"
#include "sound/player.h"
#include "sound/sb.h"
#include "sound/sound.h"

namespace modtool {

namespace {

platform::MachineConfig tool_config() {
    platform::MachineConfig config;
    config.clock = platform::ClockMode::Virtual;
    config.sound_cards = false;
    config.free_memory_bytes = 600'000;
    return config;
}

}  // namespace

Engine::Engine(Device device, uint32_t rate) : device_(device), requested_rate_(rate) {
    machine_ = std::make_unique<platform::Machine>(*this, tool_config());
    machine_->make_current();
    if (device_ == Device::Gravis) {
        auto gus = std::make_unique<platform::Gus>(*machine_);
        gus_ = gus.get();
        machine_->add_device(std::move(gus));
    }
}

Engine::~Engine() = default;

uint32_t Engine::output_rate() const {
    if (device_ == Device::Gravis) return 44100;
    return mix_rate;
}

bool Engine::load(const std::string& path, std::string& error) {
    machine_->make_current();
    if (device_ == Device::Gravis) {
        // What sound_setup does for the card: detect and reset it.
        if (!gus_detect(0x240)) {
            error = "the Gravis Ultrasound stand-in did not answer";
            return false;
        }
        device_code = kDeviceGravis;
    } else {
        // The software mixer needs nothing of the card itself.
        device_code = kDeviceSoundBlaster;
        const uint32_t card_rate = dsp_card_rate(requested_rate_);
        if (card_rate == 0 || requested_rate_ > kHighestRate) {
            error = "rate out of range (3907..41000 Hz)";
            return false;
        }
        mix_rate = uint16_t(card_rate);
        samples_per_frame = uint16_t(card_rate / 70);
    }
    if (!load_module(path.c_str(), 0)) {
        error = "not a module the loader accepts";
        return false;
    }
    player_init();
    if (device_ == Device::Gravis) {
        gus_start_output();
        return true;
    }
    if (channel_count != 4) {
        error = "the Sound Blaster path plays 4-channel modules only";
        return false;
    }
    build_step_table();
    if (find_step_placeholders() != channel_count) {
        error = "mixing loop placeholders not found";
        return false;
    }
    buffer_ = dos_alloc(samples_per_frame);
    mix_buffer = buffer_;
    return true;
}

void Engine::start() {
    machine_->make_current();
    if (device_ == Device::SoundBlaster) mix_frame();
}

void Engine::tick_only() {
    machine_->make_current();
    ++frames_;
    if (device_ == Device::Gravis) {
        gus_player_tick();
    } else {
        player_tick();
    }
}

void Engine::frame(std::vector<uint8_t>& u8, std::vector<int16_t>& s16) {
    machine_->make_current();
    ++frames_;
    if (device_ == Device::Gravis) {
        gus_player_tick();
        const double rate = gus_->output_rate_hz();
        gus_clock_ += rate * double(kDotsPerFrame) / double(kDotClock);
        while (gus_clock_ >= 1.0) {
            int32_t left = 0, right = 0;
            gus_->mix_sample(left, right);
            s16.push_back(int16_t(left));
            s16.push_back(int16_t(right));
            gus_clock_ -= 1.0;
        }
        return;
    }
    // The card plays dma_length = samples_per_frame - 2 bytes of the buffer, then holds the
    // last one until the next frame's block starts.
    const uint8_t* buffer = far_address(buffer_);
    mix_buffer = buffer_;
    const uint16_t played = uint16_t(samples_per_frame - 2);
    const uint64_t frame_end = frames_ * uint64_t(mix_rate) * kDotsPerFrame / kDotClock;
    const uint64_t take = std::min<uint64_t>(played, frame_end > samples_out_ ? frame_end - samples_out_ : 0);
    u8.insert(u8.end(), buffer, buffer + take);
    samples_out_ += take;
    if (take > 0) held_ = buffer[take - 1];
    if (frame_end > samples_out_) u8.insert(u8.end(), size_t(frame_end - samples_out_), held_);
    samples_out_ = std::max(samples_out_, frame_end);
    // The buffer just played was mixed one frame earlier; mix the next one now.
    mix_frame();
}

Signature read_signature(const std::string& path) {
    Signature s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return s;
    char text[4] = {};
    if (std::fseek(f, 1080, SEEK_SET) == 0 && std::fread(text, 1, 4, f) == 4) {
        s.text.assign(text, 4);
        for (const char* known : {"M.K.", "FLT4", "6CHN", "8CHN", "FLT8"}) {
            bool same = true;
            for (int i = 0; i < 4; ++i) {
                char c = text[i];
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
                same = same && c == known[i];
            }
            s.known = s.known || same;
        }
    }
    std::fclose(f);
    return s;
}

}  // namespace modtool
