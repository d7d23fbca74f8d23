// The player engine: one tick per displayed frame turns the converted patterns into a pitch
// (an Amiga period) and a volume per channel. One engine, two device bindings: the software
// mixer (player_tick) and the Gravis Ultrasound (gus_player_tick).
#pragma once
#include <cstdint>

#include "sound/module.h"

// Song state; player_init sets the start values (tick 5, speed 6, row 63, order_pos -1), which
// make the first tick start row 0 of song position 0.
extern uint16_t song_tick;   // tick within the current row
extern uint16_t song_speed;  // ticks per row
extern uint16_t song_row;    // 0..63, transiently other values (effects B, D, E6)
extern uint16_t order_pos;   // all ones before the first row
extern uint16_t current_pattern;
extern uint16_t song_cell_offset;  // song_row * channel_count * 4
extern uint8_t pattern_delay;      // a pattern delay is in force for the current row
extern uint16_t song_saved_speed;  // the speed before the pattern delay
// Song positions entered since player_init, jumps and the song's restart included (wraps),
// and the last one entered (a jump on its first row moves order_pos at once); the module tool
// counts a pass of the song by them.
extern uint16_t positions_entered;
extern uint16_t entered_position;

// The effect numbers of a cell, and the extended effects of effect 14 (its parameter's high
// nibble). Effects 8 and 9 do nothing in this player.
enum class Effect : uint8_t {
    arpeggio = 0,
    slide_up = 1,
    slide_down = 2,
    tone_portamento = 3,
    vibrato = 4,
    portamento_volume_slide = 5,
    vibrato_volume_slide = 6,
    tremolo = 7,
    volume_slide = 10,
    position_jump = 11,
    set_volume = 12,
    pattern_break = 13,
    extended = 14,
    set_speed = 15,
};
enum class ExtendedEffect : uint8_t {
    fine_slide_up = 1,
    fine_slide_down = 2,
    pattern_loop = 6,
    retrigger = 9,
    fine_volume_up = 10,
    fine_volume_down = 11,
    note_cut = 12,
    note_delay = 13,
    pattern_delay = 14,
};

constexpr uint16_t kLastRow = 63;      // a pattern's last row; breaks past it go to row 0
constexpr uint16_t kHighestNote = 35;  // note index of period_table's last column
constexpr int16_t kFullVolume = 64;    // slides and tremolo stop here
constexpr uint8_t kFirstTempo = 32;    // set-speed values from here on are tempos
// Slides (effects 1 and 2) stop at the periods of the highest and the lowest note.
constexpr int16_t kShortestSlidePeriod = 113;
constexpr int16_t kLongestSlidePeriod = 856;

struct ChannelState {
    uint8_t active = 0;       // a note was started; only active channels are heard
    int16_t volume = 0;       // 0..64; set volume stores up to 255 as written
    uint16_t mix_volume = 0;  // volume * music_volume / 64, 0 when not active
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
    int16_t loop_counter = -1;  // pattern loop repetitions left; -1 = none running
    uint16_t loop_row = 0;
    uint16_t pitch = 0;  // the period last handed to the device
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

// Resets the song state and every channel of the player to the start values. sound_start calls
// it, and resets the mixer's channels, before anything plays.
void player_init();

void player_run_tick(const PlayerDevice& device);
void player_tick();      // the mixer's instance; run after each mixed buffer
void gus_player_tick();  // the card's instance; the retrace interrupt calls it

// The Gravis Ultrasound binding calls these routines of sound/gus.h:
//   gus_select_voice(voice), gus_set_frequency(period), gus_set_volume(volume) and
//   gus_voice_start(sample, period) - the device part of a note start on the selected voice
//   (stop, frequency, centre pan, start/end/current address pairs from sample_table[sample],
//   run with or without loop).
