// The sound engine on a stand-in PC of its own: sets up the device, loads a module and starts
// the sound through the program's own routines, then does the retrace interrupt's music work
// one frame at a time, through the software mixer or the Gravis Ultrasound stand-in.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {
class Gus;
}

namespace modtool {

enum class Device { SoundBlaster, Gravis };

class Engine final : public platform::Host {
public:
    // rate: the mixing rate asked of the Sound Blaster (the card's own rate is fixed).
    Engine(Device device, uint32_t rate);
    ~Engine() override;

    int read_key() override { return 27; }
    void console_write(std::string_view) override {}

    // Sets up the device, loads the module and starts the sound as the show does, without the
    // interrupt; false with a one-line reason when the program would not play it. The Sound
    // Blaster path has then mixed its first buffer and run the first tick.
    bool load(const std::string& path, std::string& error);
    // One player tick of the chosen instance, without any sound (for traces).
    void tick_only();

    // One frame of the show: the frame's sound, then the frame's music work. Appends the
    // frame's samples: Sound Blaster unsigned 8-bit mono at output_rate() as the card plays
    // them (the last sample of each block held until the next starts); Gravis Ultrasound
    // 16-bit stereo.
    void frame(std::vector<uint8_t>& u8, std::vector<int16_t>& s16);

    Device device() const { return device_; }
    uint32_t output_rate() const;
    int output_channels() const { return device_ == Device::Gravis ? 2 : 1; }
    // Samples (per channel) that frames 1..n give.
    uint64_t samples_after(uint64_t frames) const;

private:
    Device device_;
    uint32_t requested_rate_ = 0;
    std::unique_ptr<platform::Machine> machine_;
    platform::Gus* gus_ = nullptr;
    uint64_t frames_ = 0;
    uint64_t samples_out_ = 0;
    double gus_clock_ = 0;
    uint8_t held_ = 128;
};

// The four bytes at offset 1080 and whether they are a signature the loader knows; "" for a
// file too short to have them.
struct Signature {
    std::string text;
    bool known = false;
};
Signature read_signature(const std::string& path);

}  // namespace modtool
