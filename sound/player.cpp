// The player engine: song position, note starts and effects, one tick per frame. Both device
// instances run this code; only the PlayerDevice table differs.
#include "sound/player.h"
#include "core/state.h"

uint16_t song_tick = 5;
uint16_t song_speed = 6;
uint16_t song_row = kLastRow;
uint16_t order_pos = 0xFFFF;
uint16_t current_pattern = 0;
uint16_t song_cell_offset = 0;
uint8_t pattern_delay = 0;
uint16_t song_saved_speed = 0;
uint16_t positions_entered = 0;
uint16_t entered_position = 0;
ChannelState channel_state[kMaxChannels];

namespace {

struct Cell {
    uint8_t sample;  // 1..31, 0 = none
    uint8_t note;    // 1..36, 0 = none
    uint8_t effect;
    uint8_t parameter;
};

uint16_t finetune_row(uint16_t sample) { return uint16_t(sample_table[sample].finetune * 36); }

uint16_t device_pitch(int32_t period) {
    if (period < kLowestPitch) period = kLowestPitch;
    if (period > kHighestPitch) period = kHighestPitch;
    return uint16_t(period);
}

void set_pitch(const PlayerDevice& device, uint16_t c, int32_t period) {
    channel_state[c].pitch = device_pitch(period);
    if (device.set_pitch) device.set_pitch(c, channel_state[c].pitch);
}

void volume_pass(ChannelState& ch) {
    ch.mix_volume = ch.active ? uint16_t(ch.volume * music_volume / 64) : 0;
}

void slide_volume(ChannelState& ch, uint8_t parameter) {
    const int16_t x = parameter >> 4, y = parameter & 0x0F;
    if (x != 0) {
        ch.volume = int16_t(ch.volume + x > kFullVolume ? kFullVolume : ch.volume + x);
    } else {
        ch.volume = int16_t(ch.volume - y < 0 ? 0 : ch.volume - y);
    }
}

void tone_portamento(const PlayerDevice& device, uint16_t c) {
    ChannelState& ch = channel_state[c];
    int32_t period = ch.period;
    if (period < ch.target_period) {
        period += ch.porta_speed;
        if (period >= ch.target_period) period = ch.target_period;
    } else {
        period -= ch.porta_speed;
        if (period <= ch.target_period) period = ch.target_period;
    }
    ch.period = int16_t(period);
    set_pitch(device, c, ch.period);
}

void vibrato_pitch(const PlayerDevice& device, uint16_t c) {
    ChannelState& ch = channel_state[c];
    // Signed division: truncates towards zero, as the table's negative half needs.
    const int32_t delta = vibrato_table[ch.vibrato_position] * int32_t(ch.vibrato_depth) / 128;
    set_pitch(device, c, ch.period + delta);
}

void note_start(const PlayerDevice& device, uint16_t c, const Cell& cell) {
    ChannelState& ch = channel_state[c];
    if (cell.sample != 0) {
        ch.pending_sample = uint16_t(cell.sample - 1);
        ch.volume = sample_table[ch.pending_sample].default_volume;
    }
    if (cell.note == 0) return;
    ch.active = 1;
    const Effect effect = Effect(cell.effect);
    if (effect == Effect::tone_portamento || effect == Effect::portamento_volume_slide) {
        if (cell.sample != 0) ch.sample = ch.pending_sample;
    } else {
        ch.vibrato_position = 0;
        ch.tremolo_position = 0;
        ch.note = uint16_t(cell.note - 1);
        ch.sample = ch.pending_sample;
        ch.period = period_table[finetune_row(ch.sample) + ch.note];
        // The device's own note start sets the pitch, in its place in the voice's programming
        // (the card's voice is stopped before its frequency changes).
        if (device.note_start) {
            ch.pitch = device_pitch(ch.period);
            device.note_start(c);
        } else {
            set_pitch(device, c, ch.period);
        }
    }
    ch.target_period = period_table[cell.note - 1];
}

void extended_tick0(const PlayerDevice& device, uint16_t c, uint8_t x, uint8_t y) {
    ChannelState& ch = channel_state[c];
    switch (ExtendedEffect(x)) {
    case ExtendedEffect::fine_slide_up:  // the period is not limited here, the device pitch is
        ch.period = int16_t(ch.period - y);
        set_pitch(device, c, ch.period);
        break;
    case ExtendedEffect::fine_slide_down:
        ch.period = int16_t(ch.period + y);
        set_pitch(device, c, ch.period);
        break;
    case ExtendedEffect::pattern_loop:
        if (y == 0) {
            ch.loop_row = song_row;
        } else if (ch.loop_counter == -1) {
            ch.loop_counter = int16_t(y - 1);
            song_row =
                uint16_t(ch.loop_row - 1);  // loop row 0 gives all ones; the advance wraps it to 0
        } else if (ch.loop_counter != 0) {
            ch.loop_counter = int16_t(ch.loop_counter - 1);
            song_row = uint16_t(ch.loop_row - 1);
        } else {
            ch.loop_counter = -1;
        }
        break;
    case ExtendedEffect::fine_volume_up:
        ch.volume = int16_t(ch.volume + y > kFullVolume ? kFullVolume : ch.volume + y);
        break;
    case ExtendedEffect::fine_volume_down:
        ch.volume = int16_t(ch.volume - y < 0 ? 0 : ch.volume - y);
        break;
    case ExtendedEffect::pattern_delay:
        // The row lasts y + 1 times its ticks. The first delay of a row wins: a second one would
        // save the speed it already multiplied, and the song would never get its speed back.
        if (pattern_delay) break;
        song_saved_speed = song_speed;
        song_speed = uint16_t(song_speed * (y + 1));
        pattern_delay = 1;
        break;
    default: break;
    }
}

void effect_tick0(const PlayerDevice& device, uint16_t c, const Cell& cell) {
    ChannelState& ch = channel_state[c];
    const uint8_t p = cell.parameter, x = p >> 4, y = p & 0x0F;
    switch (Effect(cell.effect)) {
    case Effect::tone_portamento:
        if (p != 0) ch.porta_speed = p;
        break;
    case Effect::vibrato:
        if (x != 0) ch.vibrato_speed = x;
        if (y != 0) ch.vibrato_depth = y;
        break;
    case Effect::tremolo:
        if (x != 0) ch.tremolo_speed = x;
        if (y != 0) ch.tremolo_depth = y;
        break;
    case Effect::position_jump:  // takes effect at the next row advance
        song_row = kLastRow;
        order_pos = uint16_t(p - 1);
        break;
    case Effect::set_volume:
        // Stored as written; the mixer and the card limit what they play to full volume.
        ch.volume = p;
        break;
    case Effect::pattern_break: {
        // Parameter read as two decimal digits; a target past the pattern's last row is row 0.
        uint16_t target = uint16_t(x * 10 + y);
        if (target > kLastRow) target = 0;
        song_row = uint16_t(kLastRow + target);
        break;
    }
    case Effect::extended: extended_tick0(device, c, x, y); break;
    case Effect::set_speed:  // values of 32 and above are tempos, which the frame-locked player
                             // ignores
        if (p < kFirstTempo) song_speed = p;
        break;
    default: break;
    }
}

void effect_per_tick(const PlayerDevice& device, uint16_t c, const Cell& cell) {
    ChannelState& ch = channel_state[c];
    const uint8_t p = cell.parameter, x = p >> 4, y = p & 0x0F;
    switch (Effect(cell.effect)) {
    case Effect::arpeggio: {
        // Arpeggio offsets that would run past the sample's row play the row's highest note.
        const uint16_t k = song_tick % 3;
        if (k == 0) {
            set_pitch(device, c, ch.period);
        } else {
            uint16_t note = uint16_t(ch.note + (k == 1 ? x : y));
            if (note > kHighestNote) note = kHighestNote;
            set_pitch(device, c, period_table[finetune_row(ch.sample) + note]);
        }
        break;
    }
    case Effect::slide_up:
        ch.period =
            int16_t(ch.period - p < kShortestSlidePeriod ? kShortestSlidePeriod : ch.period - p);
        set_pitch(device, c, ch.period);
        break;
    case Effect::slide_down:
        ch.period =
            int16_t(ch.period + p > kLongestSlidePeriod ? kLongestSlidePeriod : ch.period + p);
        set_pitch(device, c, ch.period);
        break;
    case Effect::tone_portamento: tone_portamento(device, c); break;
    case Effect::vibrato:
        vibrato_pitch(device, c);
        ch.vibrato_position = (ch.vibrato_position + ch.vibrato_speed) & 63;
        break;
    case Effect::portamento_volume_slide:
        tone_portamento(device, c);
        slide_volume(ch, p);
        break;
    case Effect::vibrato_volume_slide:
        ch.vibrato_position = (ch.vibrato_position + ch.vibrato_speed) & 63;
        vibrato_pitch(device, c);
        slide_volume(ch, p);
        break;
    case Effect::tremolo: {
        ch.tremolo_position = (ch.tremolo_position + ch.tremolo_speed) & 63;
        const int32_t delta = vibrato_table[ch.tremolo_position] * int32_t(ch.tremolo_depth) / 64;
        const int32_t volume = sample_table[ch.sample].default_volume + delta;
        ch.volume = int16_t(volume < 0 ? 0 : volume > kFullVolume ? kFullVolume : volume);
        break;
    }
    case Effect::volume_slide: slide_volume(ch, p); break;
    case Effect::extended:
        switch (ExtendedEffect(x)) {
        case ExtendedEffect::retrigger:
            // A retrigger interval of 0 never retriggers.
            if (y != 0 && song_tick % y == 0) note_start(device, c, cell);
            break;
        case ExtendedEffect::note_cut:
            if (song_tick >= y) ch.volume = 0;
            break;
        case ExtendedEffect::note_delay:
            if (song_tick == y) note_start(device, c, cell);
            break;
        default: break;
        }
        break;
    default: break;
    }
}

void advance_row() {
    song_tick = 0;
    song_row = uint16_t(song_row + 1);
    if (song_row > kLastRow) {
        song_row = uint16_t(song_row - kRowsPerPattern);
        order_pos = uint16_t(order_pos + 1);
        positions_entered = uint16_t(positions_entered + 1);
        // A jump past the song's end ends the song like reaching it does.
        if (order_pos >= song_length) {
            for (ChannelState& ch : channel_state) {
                ch.active = 0;
                ch.volume = 0;
            }
            order_pos = 0;
        }
        current_pattern = order_list[order_pos];
        entered_position = order_pos;
    }
    // Only a loop mark taken on a row already moved by a break can leave the row out of range.
    if (song_row > kLastRow) song_row = 0;
    song_cell_offset = uint16_t(song_row * channel_count * kCellBytes);
}

}  // namespace

void player_init() {
    song_tick = 5;
    song_speed = 6;
    song_row = kLastRow;
    order_pos = 0xFFFF;
    current_pattern = 0;
    song_cell_offset = 0;
    pattern_delay = 0;
    positions_entered = 0;
    entered_position = 0;
    for (ChannelState& ch : channel_state) ch = ChannelState{};
}

void player_run_tick(const PlayerDevice& device) {
    if (song_length == 0) return;  // no module loaded
    song_tick = uint16_t(song_tick + 1);
    if (song_tick >= song_speed) advance_row();
    if (pattern_delay && song_tick == 0) {
        song_speed = song_saved_speed;
        pattern_delay = 0;
    }
    if (far_is_null(pattern_table[current_pattern])) return;
    const uint8_t* cells = far_address(pattern_table[current_pattern]) + song_cell_offset;
    for (uint16_t c = 0; c < channel_count; ++c) {
        const uint8_t* bytes = cells + c * kCellBytes;
        const Cell cell{bytes[0], bytes[1], bytes[2], bytes[3]};
        if (device.before_channel) device.before_channel(c);
        const bool has_effect = cell.effect != 0 || cell.parameter != 0;
        if (song_tick == 0) {
            if (Effect(cell.effect) == Effect::extended &&
                ExtendedEffect(cell.parameter >> 4) == ExtendedEffect::note_delay) {
                if (cell.sample != 0) {
                    channel_state[c].volume = sample_table[cell.sample - 1].default_volume;
                }
            } else {
                note_start(device, c, cell);
            }
            if (has_effect) effect_tick0(device, c, cell);
        } else if (has_effect) {
            effect_per_tick(device, c, cell);
        }
        volume_pass(channel_state[c]);
        if (device.after_channel) device.after_channel(c);
    }
}
