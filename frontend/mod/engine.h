// The sound engine on a stand-in PC of its own: loads a module through the program's loader
// and steps the program's player one frame at a time, through the software mixer or the
// Gravis Ultrasound stand-in.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "platform/machine.h"

namespace platform {
class Gus;
}

namespace modtool {

enum class Device { SoundBlaster, Gravis };

// 25.175 MHz over 800 dots by 449 lines: the show's frame rate.
constexpr uint64_t kDotClock = 25'175'000;
constexpr uint64_t kDotsPerFrame = 800 * 449;

class Engine final : public platform::Host {
public:
    // rate: the mixing rate asked of the Sound Blaster (ignored for the card).
    Engine(Device device, uint32_t rate);
    ~Engine() override;

    int read_key() override { return 27; }
    void console_write(std::string_view) override {}

    // Loads the module; false with a reason when the program would not play it.
    bool load(const std::string& path, std::string& error);
    // Before the first frame: the Sound Blaster path mixes its first buffer (the first tick).
    void start();
    // One player tick of the chosen instance, without any sound (for traces).
    void tick_only();

    // One frame of the show: the frame's sound, then one player tick. Appends the frame's
    // samples: Sound Blaster unsigned 8-bit mono at output_rate() as the card plays them (the
    // last sample of each block held until the next starts); Gravis Ultrasound 16-bit stereo.
    void frame(std::vector<uint8_t>& u8, std::vector<int16_t>& s16);

    Device device() const { return device_; }
    uint32_t output_rate() const;
    int output_channels() const { return device_ == Device::Gravis ? 2 : 1; }
    uint64_t frames_done() const { return frames_; }

private:
    Device device_;
    uint32_t requested_rate_ = 0;
    std::unique_ptr<platform::Machine> machine_;
    platform::Gus* gus_ = nullptr;
    FarPtr buffer_{};
    uint64_t frames_ = 0;
    uint64_t samples_out_ = 0;
    double gus_clock_ = 0;
    uint8_t held_ = 128;
};

struct Signature {
    std::string text;  // the four bytes at offset 1080, or "" for the 15-sample form
    bool known = false;
};
Signature read_signature(const std::string& path);

}  // namespace modtool
