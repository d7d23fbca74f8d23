// The player's software-mixer instance: pitches patch the channel's step, a note start
// restarts the channel's play position, and after each channel's work the mixer takes its
// sample and mix volume. A sample the mixer found run out makes the channel inactive before
// the player works on it again.
#include "sound/mixer.h"
#include "sound/player.h"

namespace {

void mixer_before(uint16_t channel) {
    if (mixer_take_ended(channel)) channel_state[channel].active = 0;
}

void mixer_set_pitch(uint16_t channel, uint16_t period) { set_channel_step(channel, period); }

void mixer_start(uint16_t channel) {
    mixer_note_start(channel, channel_state[channel].sample, channel_state[channel].pitch);
}

void mixer_after(uint16_t channel) {
    mixer_set_channel(channel, channel_state[channel].sample, channel_state[channel].mix_volume);
}

}  // namespace

const PlayerDevice mixer_device = {mixer_before, mixer_set_pitch, mixer_start, mixer_after};

void player_tick() { player_run_tick(mixer_device); }
