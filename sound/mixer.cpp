// The software mixer: step table, the mixing loop's patched step operands, note starts,
// sample ends and the per-frame mix.
#include <cstring>

#include "sound/mixer.h"

uint16_t mix_rate = 21276;
uint16_t samples_per_frame = 303;
FarPtr mix_buffer{};
Step step_table[kStepPeriods];
MixerChannel mixer_channels[kMixChannels];

namespace {

constexpr uint16_t kFractionPlaceholder = 0x029A;
constexpr uint16_t kIntegerPlaceholder = 0x0666;

// The unrolled mixing loop's code, one block per channel: load the sample byte, multiply by
// the channel's volume, add to the accumulator, then the 16.16 position step as two add
// instructions whose immediate operands carry the step, and the carry test that ends the
// sample. sound_start finds the operands by their placeholder values; set_channel_step
// writes each channel's step straight into them.
constexpr uint8_t kMixLoopTemplate[] = {
    0x8A, 0x04,                                            // mov al, [si]
    0xF6, 0x6E, 0x00,                                      // imul byte [bp + 0]
    0x03, 0xF8,                                            // add di, ax
    0x81, 0xC3, 0x9A, 0x02,                                // add bx, 029Ah
    0x81, 0xD6, 0x66, 0x06,                                // adc si, 0666h
    0x72, 0x40,                                            // jc channel 0 end
    0x8A, 0x05,                                            // mov al, [di]
    0xF6, 0x6E, 0x01, 0x03, 0xF8, 0x81, 0xC1, 0x9A, 0x02,  // add cx, 029Ah
    0x81, 0xD7, 0x66, 0x06,                                // adc di, 0666h
    0x72, 0x48, 0x8A, 0x07, 0xF6, 0x6E, 0x02, 0x03, 0xF8, 0x81, 0xC2, 0x9A, 0x02,  // add dx, 029Ah
    0x81, 0xD3, 0x66, 0x06,                                                        // adc bx, 0666h
    0x72, 0x50, 0x8A, 0x04, 0xF6, 0x6E, 0x03, 0x03, 0xF8, 0x81, 0xC5, 0x9A, 0x02,  // add bp, 029Ah
    0x81, 0xD6, 0x66, 0x06,                                                        // adc si, 0666h
    0x72, 0x58,
    0xAA,        // stosb
    0xE2, 0x80,  // loop
};

uint8_t mix_loop_code[sizeof kMixLoopTemplate];
uint16_t fraction_operand[kMixChannels];
uint16_t integer_operand[kMixChannels];
bool operands_found = false;

uint16_t read16(uint16_t at) { return uint16_t(mix_loop_code[at] | (mix_loop_code[at + 1] << 8)); }

void write16(uint16_t at, uint16_t value) {
    mix_loop_code[at] = uint8_t(value & 0xFF);
    mix_loop_code[at + 1] = uint8_t(value >> 8);
}

void write_step(uint16_t channel, Step step) {
    if (!operands_found) find_step_placeholders();
    if (!operands_found || channel >= kMixChannels) return;
    write16(fraction_operand[channel], step.fraction);
    write16(integer_operand[channel], step.integer);
}

// A non-looped sample has ended, or a loop that cannot be reached in this window: silence.
void stop_channel(uint16_t c, Step& step, MixerChannel& m) {
    step = Step{};
    write_step(c, step);
    m.data = nullptr;
    m.ended = true;
}

}  // namespace

void build_step_table() {
    step_table[0] = Step{};
    for (uint32_t p = 1; p < kStepPeriods; ++p) {
        if (mix_rate == 0) {
            step_table[p] = Step{};
            continue;
        }
        const uint32_t q = kPeriodClock / p;
        // Only q's low 16 bits count: periods below 55 would wrap (the player never hands
        // those to the device).
        const uint32_t s = ((q & 0xFFFF) << 16) / mix_rate;
        step_table[p] = Step{uint16_t(s >> 16), uint16_t(s & 0xFFFF)};
    }
}

uint16_t find_step_placeholders() {
    std::memcpy(mix_loop_code, kMixLoopTemplate, sizeof mix_loop_code);
    uint16_t fractions = 0, integers = 0;
    for (uint16_t at = 0; at + 1u < sizeof mix_loop_code; ++at) {
        const uint16_t value = read16(at);
        if (value == kFractionPlaceholder) {
            if (fractions < kMixChannels) fraction_operand[fractions] = at;
            ++fractions;
            write16(at, 0);
        } else if (value == kIntegerPlaceholder) {
            if (integers < kMixChannels) integer_operand[integers] = at;
            ++integers;
            write16(at, 0);
        }
    }
    operands_found = fractions == kMixChannels && integers == kMixChannels;
    return fractions == integers ? fractions : 0;
}

void set_channel_step(uint16_t channel, uint16_t period) {
    write_step(channel, step_table[period < kStepPeriods ? period : kStepPeriods - 1]);
}

Step channel_step(uint16_t channel) {
    if (!operands_found || channel >= kMixChannels) return Step{};
    return Step{read16(integer_operand[channel]), read16(fraction_operand[channel])};
}

void mixer_note_start(uint16_t channel, uint16_t sample, uint16_t period) {
    if (channel >= kMixChannels) return;
    MixerChannel& m = mixer_channels[channel];
    const SampleEntry& s = sample_table[sample % kMaxSamples];
    m.sample = sample;
    m.ended = false;
    m.fraction = 0;
    m.base_offset = s.start_offset;
    m.position = s.start_offset;
    // An empty sample has no data: the channel adds nothing to the mix.
    m.data = far_is_null(s.data_window)
                 ? nullptr
                 : far_address(FarPtr{s.data_window.segment, s.start_offset});
    set_channel_step(channel, period);
}

void mixer_set_channel(uint16_t channel, uint16_t sample, uint16_t volume) {
    if (channel >= kMixChannels) return;
    mixer_channels[channel].sample = sample;
    mixer_channels[channel].volume = volume;
}

bool mixer_take_ended(uint16_t channel) {
    if (channel >= kMixChannels || !mixer_channels[channel].ended) return false;
    mixer_channels[channel].ended = false;
    return true;
}

void mixer_reset_channels() {
    for (uint16_t c = 0; c < kMixChannels; ++c) {
        mixer_channels[c] = MixerChannel{};
        write_step(c, Step{});
    }
}

void mix_frame() {
    uint8_t* out = far_address(mix_buffer);
    // The channels are worked on in locals: the output pointer may alias anything, and the
    // loop must not reload them after every byte it writes.
    Step steps[kMixChannels];
    int8_t volumes[kMixChannels];
    MixerChannel ch[kMixChannels];
    for (uint16_t c = 0; c < kMixChannels; ++c) {
        steps[c] = channel_step(c);
        // The factor is a signed byte; above full volume four channels would overflow the
        // 16-bit accumulator, so louder settings play at full volume.
        const uint16_t volume = mixer_channels[c].volume;
        volumes[c] = int8_t(volume > kMixFullVolume ? kMixFullVolume : volume);
        ch[c] = mixer_channels[c];
    }
    for (uint16_t i = 0; i < samples_per_frame; ++i) {
        int16_t accumulator = 0;
        for (uint16_t c = 0; c < kMixChannels; ++c) {
            MixerChannel& m = ch[c];
            if (m.data == nullptr) continue;
            const int8_t v = int8_t(m.data[uint16_t(m.position - m.base_offset)]);
            // 16-bit accumulator; with factors of at most 64 it cannot overflow.
            accumulator = int16_t(accumulator + v * volumes[c]);
            const uint32_t fraction = uint32_t(m.fraction) + steps[c].fraction;
            m.fraction = uint16_t(fraction);
            const uint32_t position = uint32_t(m.position) + steps[c].integer + (fraction >> 16);
            m.position = uint16_t(position);
            if (position > 0xFFFF) {
                // The carry out of the position: the sample's last byte (offset 65535) is past.
                const SampleEntry& s = sample_table[m.sample % kMaxSamples];
                const uint32_t restart = uint32_t(s.loop_start) + m.base_offset;
                if (s.looped && restart <= 0xFFFF) {
                    m.position = uint16_t(restart);
                } else {
                    stop_channel(c, steps[c], m);
                }
            }
        }
        // High byte of the accumulator (arithmetic shift) with its top bit inverted.
        out[i] = uint8_t(uint8_t(accumulator >> 8) ^ 0x80);
    }
    for (uint16_t c = 0; c < kMixChannels; ++c) mixer_channels[c] = ch[c];
}
