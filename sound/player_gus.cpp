// The player's Gravis Ultrasound instance: channel n is voice n, selected before the
// channel's work; pitches go to the voice's frequency and the mix volume to its volume.
#include "sound/gus.h"
#include "sound/player.h"

namespace {

void gus_before(uint16_t channel) { gus_select_voice(uint8_t(channel)); }

void gus_pitch(uint16_t, uint16_t period) { gus_set_frequency(period); }

void gus_start(uint16_t channel) {
    gus_voice_start(channel_state[channel].sample, channel_state[channel].pitch);
}

void gus_after(uint16_t channel) { gus_set_volume(channel_state[channel].mix_volume); }

}  // namespace

const PlayerDevice gus_device = {gus_before, gus_pitch, gus_start, gus_after};

void gus_player_tick() { player_run_tick(gus_device); }
