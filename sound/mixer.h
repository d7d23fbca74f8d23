// The software mixer for the Sound Blaster family: four channels of signed 8-bit sample data
// read through 64 KB windows with a 16.16 position, mixed into one unsigned 8-bit mono buffer
// per frame.
//
// The Sound Blaster driver owns the output buffers: before each mix_frame it points mix_buffer
// at the buffer to fill (samples_per_frame bytes), e.g. with output_buffer_far of sound/sb.h.
// sound_start sets mix_rate and samples_per_frame, then calls build_step_table and
// find_step_placeholders. The player reaches the mixer only through its device table
// (sound/player_mixer.cpp), which hands over each channel's sample, pitch and volume.
#pragma once
#include <cstdint>

#include "pc/pc.h"
#include "sound/module.h"

constexpr uint16_t kMixChannels = 4;
constexpr uint32_t kPeriodClock = 3546836;  // Amiga clock over a period gives the play rate in Hz
constexpr uint16_t kStepPeriods = 1024;     // step_table's periods; longer ones take its last
constexpr uint16_t kMixFullVolume = 64;     // the largest volume factor the mix uses

extern uint16_t mix_rate;           // the rate the card really plays
extern uint16_t samples_per_frame;  // mix_rate / 70
extern FarPtr mix_buffer;           // where the next mix_frame writes

// 16.16 unsigned samples of advance per output sample, indexed by period; entry 0 is zero.
struct Step {
    uint16_t integer = 0;
    uint16_t fraction = 0;
};
extern Step step_table[kStepPeriods];

struct MixerChannel {
    const uint8_t* data = nullptr;  // host address of the byte at base offset; null = no data
    uint16_t position = 0;          // window offset of the next byte, base offset..65535
    uint16_t fraction = 0;
    uint16_t base_offset = 0;  // start offset of the sample started last
    uint16_t sample = 0;       // the player's sample of the channel; its loop applies
    uint16_t volume = 0;       // the player's mix volume; the mix limits it to full
    bool ended = false;        // the sample ran out since the player last looked
};
extern MixerChannel mixer_channels[kMixChannels];

void build_step_table();

// Restores the mixing loop's step operands and searches them for the placeholders (029Ah for
// the fraction, 0666h for the integer part), clearing every one found. Returns the number of
// channels found, or 0 when the two placeholders do not occur equally often; sound_start
// fails unless this equals channel_count.
uint16_t find_step_placeholders();

// Step := step_table[period] for the channel, from the next output sample on.
void set_channel_step(uint16_t channel, uint16_t period);
Step channel_step(uint16_t channel);

// Device part of a note start: play sample_table[sample] from its first byte.
void mixer_note_start(uint16_t channel, uint16_t sample, uint16_t period);
// After the player's work on a channel: the sample whose loop applies and the mix volume.
void mixer_set_channel(uint16_t channel, uint16_t sample, uint16_t volume);
// True once after the channel's sample ran out (a non-looped end, or a loop out of reach).
bool mixer_take_ended(uint16_t channel);

// Silent channels: no data, step 0, volume 0, sample 0.
void mixer_reset_channels();

// Mixes samples_per_frame bytes into mix_buffer.
void mix_frame();
