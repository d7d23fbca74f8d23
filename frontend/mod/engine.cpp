/*
 * Runs the sound routines against a machine that holds one sound card. load has to succeed first;
 * after it, frame and tick_only both make this machine current, count one frame and advance the
 * music. The Gravis path ticks the player and then pulls samples out of the card, while the Sound
 * Blaster path hands out the buffer mixed earlier and then mixes the next. The mixing rate, buffer
 * length and load report are globals of those routines, not members of Engine.
 */
#include "frontend/mod/engine.h"

#include <algorithm>
#include <cstdio>

#include "frontend/common/module_trailer.h"
#include "platform/dma.h"
#include "platform/gus.h"
#include "platform/sound_blaster.h"
#include "platform/vga.h"
#include "sound/gus.h"
#include "sound/mixer.h"
#include "sound/module.h"
#include "sound/player.h"
#include "sound/sb.h"
#include "sound/sound.h"

namespace modtool {

namespace {

// The ports and channel the dialogue offers first.
constexpr uint16_t kBlasterPort = 0x220;
constexpr uint16_t kBlasterDma = 1;
constexpr uint16_t kGravisPort = 0x240;
constexpr uint16_t kInterruptLine = 7;

// Dots of the display a second: the frame rate is this over VgaTiming::kDotsPerFrame.
const uint64_t kDotClock = uint64_t(platform::VgaTiming::dots_at(platform::kPicosPerSecond));
constexpr uint64_t kDotsPerFrame = platform::VgaTiming::kDotsPerFrame;

// The machine is asked for no cards of its own because the Engine constructor adds the one it
// needs.
platform::MachineConfig tool_config() {
    platform::MachineConfig config;
    config.clock = platform::ClockMode::Virtual;
    config.sound_cards = false;
    config.collect_audio = false;
    config.free_memory_bytes = 600'000;
    return config;
}

const char* start_fault_text(SoundFault fault) {
    switch (fault) {
    case SoundFault::rate: return "rate out of range (3892..41000 Hz)";
    case SoundFault::channels: return "the Sound Blaster path plays 4-channel modules only";
    case SoundFault::mixing_loop: return "mixing loop placeholders not found";
    case SoundFault::memory: return "no memory for the output buffers";
    case SoundFault::none: break;
    }
    return "";
}

}  // namespace

Engine::Engine(Device device, uint32_t rate) : device_(device), requested_rate_(rate) {
    machine_ = std::make_unique<platform::Machine>(*this, tool_config());
    machine_->make_current();
    if (device_ == Device::Gravis) {
        auto gus = std::make_unique<platform::Gus>(*machine_);
        // machine_ owns the card after the move; gus_ merely points at it and stays null on the
        // Sound Blaster path.
        gus_ = gus.get();
        machine_->add_device(std::move(gus));
    } else {
        // The Sound Blaster is built on a reference to the DMA controller, so that comes first.
        // Moving the unique_ptr into the machine does not move the object, and the reference
        // holds.
        auto dma = std::make_unique<platform::Dma8237>(*machine_);
        auto blaster = std::make_unique<platform::SoundBlaster>(*machine_, *dma);
        machine_->add_device(std::move(dma));
        machine_->add_device(std::move(blaster));
    }
}

Engine::~Engine() = default;

uint32_t Engine::output_rate() const {
    if (device_ == Device::Gravis) return kGusOutputRate;
    return mix_rate;
}

// Multiplies before dividing, so rounding does not add up over the frames. At 21276 Hz a frame is
// about 303.57 samples: the total is 303 after one frame and 607 after two, so the second frame
// gives 304.
uint64_t Engine::samples_after(uint64_t frames) const {
    if (device_ == Device::Gravis) {
        return uint64_t(double(frames) * gus_->output_rate_hz() * double(kDotsPerFrame) /
                        double(kDotClock));
    }
    return frames * uint64_t(mix_rate) * kDotsPerFrame / kDotClock;
}

bool Engine::load(const std::string& path, std::string& error) {
    machine_->make_current();
    const bool gravis = device_ == Device::Gravis;
    const uint16_t code = gravis ? kDeviceGravis : kDeviceSoundBlaster;
    if (sound_setup(code, gravis ? kGravisPort : kBlasterPort, kInterruptLine, kBlasterDma) != 1) {
        error = gravis ? "the Gravis Ultrasound stand-in did not answer"
                       : "the Sound Blaster stand-in did not answer";
        return false;
    }
    if (!load_module(path.c_str(), 0)) {
        error = describe_load_fault(load_report);
        return false;
    }
    // Comes after the module is loaded, since one of its faults depends on the module's channel
    // count.
    const SoundFault fault = sound_prepare(requested_rate_);
    if (fault != SoundFault::none) {
        error = start_fault_text(fault);
        return false;
    }
    return true;
}

// frames_ grows here but samples_out_ does not, so a later frame call on the Sound Blaster path
// would fill the whole gap with held samples.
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
        // The fraction of a sample left below 1.0 stays in gus_clock_ for the next frame.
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
    // The card plays dma_length bytes of the buffer mixed one frame earlier, then holds the last
    // one until the next frame's block starts.
    const uint8_t* buffer = current_output_buffer();
    const uint64_t frame_end = samples_after(frames_);
    // If dma_length were 300 and 303 samples were due, 300 would come from the buffer and 3 would
    // repeat its last byte. A buffer longer than what is due is cut.
    const uint64_t take =
        std::min<uint64_t>(dma_length, frame_end > samples_out_ ? frame_end - samples_out_ : 0);
    u8.insert(u8.end(), buffer, buffer + take);
    samples_out_ += take;
    // With nothing taken there is no last byte to read, and the earlier held_ stays.
    if (take > 0) held_ = buffer[take - 1];
    if (frame_end > samples_out_) u8.insert(u8.end(), size_t(frame_end - samples_out_), held_);
    samples_out_ = std::max(samples_out_, frame_end);
    mix_next_buffer();
}

Signature read_signature(const std::string& path) {
    Signature s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return s;
    char text[4] = {};
    if (std::fseek(f, 1080, SEEK_SET) == 0 && std::fread(text, 1, 4, f) == 4) {
        // text has no terminating zero, hence the explicit length.
        s.text.assign(text, 4);
        s.known = signature_channels(text) != 0;
    }
    std::fclose(f);
    return s;
}

}  // namespace modtool
