// Gravis Ultrasound (GF1) stand-in: register file behind the voice and register selects,
// 1 MB of on-board memory behind the DRAM address registers, 32 voices playing 8-bit signed
// data forward with loop or stop at the end address, the active-voice count that sets the
// output rate, the logarithmic current volume, pan, and the mix resampled for the host.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace platform {

class Gus final : public Device {
public:
    static constexpr std::array<uint16_t, 2> kBasePorts = {0x220, 0x240};
    static constexpr uint32_t kMemoryBytes = 1u << 20;
    static constexpr int kVoices = 32;

    // Offsets from the base port.
    static constexpr uint16_t kMixControl = 0x000;
    static constexpr uint16_t kVoiceSelect = 0x102;
    static constexpr uint16_t kRegisterSelect = 0x103;
    static constexpr uint16_t kDataLow = 0x104;
    static constexpr uint16_t kDataHigh = 0x105;
    static constexpr uint16_t kDram = 0x107;

    // Voice control bits (register 00h).
    static constexpr uint8_t kVoiceStopped = 0x01;
    static constexpr uint8_t kVoiceStop = 0x02;
    static constexpr uint8_t kVoiceLoop = 0x08;

    // Reset register (4Ch) bits.
    static constexpr uint8_t kResetRun = 0x01;
    static constexpr uint8_t kResetOutput = 0x02;

    struct Voice {
        uint8_t control = kVoiceStopped | kVoiceStop;
        uint16_t frequency = 0;  // the current address advances by frequency / 1024 per sample
        uint32_t start = 0;      // 20.9 fixed point, as written through the address pairs
        uint32_t end = 0;
        uint32_t current = 0;
        uint16_t volume = 0;  // bits 15..4: 12-bit logarithmic level
        uint8_t pan = 7;      // 0 left .. 15 right
        uint8_t ramp_control = 0x03;
        bool running() const { return (control & (kVoiceStopped | kVoiceStop)) == 0; }
    };

    explicit Gus(Machine& machine);

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;
    bool has_audio() const override { return true; }
    void render_audio(int32_t* stereo, uint32_t count, uint64_t first) override;

    const Voice& voice(int v) const { return voices_[v & 31]; }
    uint8_t memory(uint32_t address) const { return memory_[address & (kMemoryBytes - 1)]; }
    uint8_t reset_register() const { return reset_; }
    uint8_t mix_control() const { return mix_control_; }
    int active_voices() const { return active_voices_; }
    // Output samples a second for the present active-voice count.
    double output_rate_hz() const;
    // Linear gain in Q16 (65536 = full) for a current-volume register value.
    static int32_t gain_of(uint16_t volume);
    // Mixes one output sample of all active voices and steps them (for tests and tools).
    void mix_sample(int32_t& left, int32_t& right);

private:
    bool playing() const;  // running, with a voice that moves
    void write_register(uint8_t reg, uint16_t value);
    uint16_t read_register(uint8_t reg) const;
    static bool is_16_bit(uint8_t reg);
    void step_output_clock();

    Machine& machine_;
    std::vector<uint8_t> memory_;
    std::array<Voice, kVoices> voices_{};
    uint8_t selected_voice_ = 0;
    uint8_t selected_register_ = 0;
    uint8_t data_low_ = 0;
    uint32_t dram_address_ = 0;  // 24 bits as written; the memory decodes 20
    uint8_t reset_ = 0;
    uint8_t mix_control_ = 0;
    uint8_t active_voices_register_ = 0xCD;
    int active_voices_ = 14;

    // Output clock: sample k of the card's output is made at next_output_at_, counted in
    // picoseconds plus thousandths so the rate's fraction never drifts.
    Picos next_output_at_ = 0;
    int64_t output_milli_ = 0;
    // The last two output samples, for linear interpolation to the host's frames.
    Picos current_at_ = 0;
    std::array<int32_t, 2> previous_{};
    std::array<int32_t, 2> current_{};
};

}  // namespace platform
