// The player's software-mixer instance: pitches patch the channel's step, a note start
// restarts the channel's play position, and mix_frame reads the mix volumes itself.
#include "sound/mixer.h"
#include "sound/player.h"

namespace {

void mixer_set_pitch(uint16_t channel, uint16_t period) { set_channel_step(channel, period); }

void mixer_start(uint16_t channel) { mixer_note_start(channel, channel_state[channel].pitch); }

}  // namespace

const PlayerDevice mixer_device = {nullptr, mixer_set_pitch, mixer_start, nullptr};

void player_tick() { player_run_tick(mixer_device); }
