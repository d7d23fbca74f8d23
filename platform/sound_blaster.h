// Sound Blaster DSP (version 2.01 behaviour) stand-in: reset answered with AAh, the write
// buffer status, time constant, 8-bit single-cycle DMA output through the 8237 stand-in, the
// speaker switch, and the DAC's output as the host hears it.
#pragma once
#include <array>
#include <cstdint>
#include <deque>

#include "platform/machine.h"

namespace platform {

class Dma8237;

class SoundBlaster final : public Device {
public:
    // The card answers at every base port the set-up dialogue offers.
    static constexpr std::array<uint16_t, 6> kBasePorts = {0x210, 0x220, 0x230,
                                                           0x240, 0x250, 0x260};
    // DMA channels the card can be jumpered to; it plays from whichever one the driver unmasked.
    static constexpr std::array<int, 3> kChannels = {0, 1, 3};

    // Register offsets from the base port.
    static constexpr uint16_t kReset = 0x06;
    static constexpr uint16_t kReadData = 0x0A;
    static constexpr uint16_t kWrite = 0x0C;       // command/data; read: bit 7 = busy
    static constexpr uint16_t kReadStatus = 0x0E;  // bit 7 = data ready

    // The DSP's answer comes this long after reset is released. The program reads the data port
    // once, a timer delay (at least 5 us) after releasing reset, without polling for it.
    static constexpr Picos kResetAnswerDelay = 3 * kPicosPerSecond / 1'000'000;
    // After each byte written the DSP is busy this long before it takes the next.
    static constexpr Picos kBusyTime = kPicosPerSecond / 1'000'000;

    SoundBlaster(Machine& machine, Dma8237& dma);

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;
    Picos next_event(Picos now) override;
    void advance(Picos now) override;
    bool has_audio() const override { return true; }
    void render_audio(int32_t* stereo, uint32_t count, uint64_t first) override;

    uint8_t time_constant() const { return time_constant_; }
    bool speaker_on() const { return speaker_on_; }
    bool block_running() const { return block_left_ > 0; }
    uint32_t block_samples_left() const { return block_left_; }
    uint64_t blocks_started() const { return blocks_started_; }
    uint64_t samples_played() const { return samples_played_; }
    uint64_t resets_answered() const { return resets_answered_; }
    uint8_t dac_level() const { return dac_; }
    // Samples the DSP wanted while no channel would give it one.
    uint64_t starved_samples() const { return starved_; }

private:
    enum class ResetState { Running, Held, Answering };

    void command_byte(uint8_t value);
    void start_block(uint32_t samples);
    void fetch_due(Picos until);
    void set_filter();
    int32_t filtered(int32_t level);

    Machine& machine_;
    Dma8237& dma_;
    ResetState reset_ = ResetState::Running;
    Picos answer_at_ = kNever;
    Picos busy_until_ = 0;
    std::deque<uint8_t> out_data_;
    uint8_t last_read_ = 0xFF;
    uint8_t command_ = 0;
    uint8_t args_needed_ = 0;
    uint8_t args_have_ = 0;
    std::array<uint8_t, 2> args_{};
    uint8_t time_constant_ = 0;
    bool speaker_on_ = false;
    uint8_t dac_ = 0x80;
    // The running single-cycle block: samples left and when the next one goes to the DAC.
    uint32_t block_left_ = 0;
    Picos next_sample_at_ = kNever;
    Picos sample_period_ = 0;
    uint64_t blocks_started_ = 0;
    uint64_t samples_played_ = 0;
    uint64_t resets_answered_ = 0;
    uint64_t starved_ = 0;
    // Output to the host: each host frame is the held DAC level averaged over the frame's
    // interval, then a one-pole low-pass standing for the card's output filter.
    int64_t filter_coefficient_ = 65536;  // Q16; 65536 = no filtering
    int64_t filter_state_ = 0;            // Q8 above the 16-bit scale
};

}  // namespace platform
