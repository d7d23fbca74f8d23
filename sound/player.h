// The player engine: one tick per displayed frame turns the converted patterns into a pitch
// (an Amiga period) and a volume per channel. One engine, two device bindings: the software
// mixer (player_tick) and the Gravis Ultrasound (gus_player_tick).
#pragma once
#include <cstdint>

#include "sound/module.h"

// Song state; player_init sets the start values (tick 5, speed 6, row 63, order_pos -1), which
// make the first tick start row 0 of song position 0.
extern uint16_t tick;
extern uint16_t speed;
extern uint16_t row;
extern uint16_t order_pos;        // all ones before the first row
extern uint16_t current_pattern;
extern uint16_t cell_offset;      // row * channel_count * 4
extern uint8_t pattern_delay;
extern uint16_t saved_speed;

struct ChannelState {
    uint8_t active = 0;           // a note was started; only active channels are heard
    int16_t volume = 0;           // 0..64
    uint16_t mix_volume = 0;      // volume * music_volume / 64, 0 when not active
    int16_t period = 0;
    uint16_t note = 0;            // last started note, 0..35
    uint16_t sample = 0;          // index into sample_table
    uint16_t pending_sample = 0;  // named by the last cell with a sample number
    int16_t target_period = 0;
    uint16_t porta_speed = 0;
    uint16_t vibrato_speed = 0;
    uint16_t vibrato_depth = 0;
    uint16_t vibrato_position = 0;
    uint16_t tremolo_speed = 0;
    uint16_t tremolo_depth = 0;
    uint16_t tremolo_position = 0;
    int16_t loop_counter = -1;    // pattern loop repetitions left; -1 = none running
    uint16_t loop_row = 0;
    uint16_t pitch = 0;           // the period last handed to the device
};
extern ChannelState channel_state[kMaxChannels];

// Periods the devices accept; pitches outside are limited to these before they reach a device
// (the mixer's step table ends at 1023, and below 55 its rate no longer fits 16 bits).
constexpr int16_t kLowestPitch = 55;
constexpr int16_t kHighestPitch = 1023;

extern const int16_t period_table[16 * 36];  // finetune * 36 + note
extern const int16_t vibrato_table[64];

// How the engine hands its results to a device. A null entry means the device needs nothing
// at that point. The channel's chosen sample and period are in channel_state when note_start
// is called, with the limited period in its pitch; note_start sets the device's pitch itself
// (set_pitch is not called for a note start). Pitches are already limited to
// kLowestPitch..kHighestPitch.
struct PlayerDevice {
    void (*before_channel)(uint16_t channel);
    void (*set_pitch)(uint16_t channel, uint16_t period);
    void (*note_start)(uint16_t channel);
    void (*after_channel)(uint16_t channel);  // the channel's mix_volume is up to date here
};
extern const PlayerDevice mixer_device;  // sound/player_mixer.cpp
extern const PlayerDevice gus_device;    // sound/player_gus.cpp

// Resets the song state and every channel of the player and of the mixer to the start values.
// sound_start calls it before anything plays.
void player_init();

void player_run_tick(const PlayerDevice& device);
void player_tick();      // the mixer's instance; mix_frame calls it after each buffer
void gus_player_tick();  // the card's instance; the retrace interrupt calls it

// The Gravis Ultrasound binding calls these routines of sound/gus.h:
//   gus_select_voice(voice), gus_set_frequency(period), gus_set_volume(volume) and
//   gus_voice_start(sample, period) - the device part of a note start on the selected voice
//   (stop, frequency, centre pan, start/end/current address pairs from sample_table[sample],
//   run with or without loop).
