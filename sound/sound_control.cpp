/*
 * Picks the output device, readies it so that the first retrace has something to play, and shuts
 * it down again. A successful sound_setup must come first, because it stores the device code, port
 * and DMA channel that the later calls work from. sound_start hooks the timer interrupt only after
 * sound_prepare reports no fault, and sound_stop undoes the hook.
 */
#include "core/state.h"
#include "pc/pc.h"
#include "sound/gus.h"
#include "sound/mixer.h"
#include "sound/module.h"
#include "sound/player.h"
#include "sound/sb.h"
#include "sound/sound.h"

uint16_t device_code = kDeviceNone;
uint16_t card_port = 0;
uint16_t card_dma_channel = 0;

uint16_t sound_setup(uint16_t device, uint16_t port, uint16_t /*interrupt_line*/,
                     uint16_t dma_channel) {
    // Both interrupt routines call these hooks without a null check, so they get a callable value
    // before any device is probed.
    frame_hook = empty_hook;
    scene_hook = empty_hook;
    switch (device) {
    case kDeviceSoundBlaster:
        if (!dsp_reset(port)) return 0;
        device_code = kDeviceSoundBlaster;
        card_dma_channel = dma_channel;
        card_port = port;
        return 1;
    case kDeviceGravis:
        if (!gus_detect(port)) return 0;
        device_code = kDeviceGravis;
        return 1;
    case kDeviceNone: device_code = kDeviceNone; return 1;
    default: return 0;
    }
}

namespace {

// The Sound Blaster's part of sound start.
SoundFault start_sound_blaster(uint32_t rate) {
    const uint32_t card_rate = dsp_card_rate(rate);
    if (card_rate == 0) return SoundFault::rate;
    // The card's real rate replaces the requested one: 22050 gives divisor 45, so 22222 Hz, 317
    // samples per frame and a DMA length of 315.
    mix_rate = uint16_t(card_rate);
    samples_per_frame = uint16_t(card_rate / kFramesPerSecond);
    dma_length = uint16_t(samples_per_frame - 2);
    build_step_table();
    if (channel_count != kMixChannels) return SoundFault::channels;
    if (find_step_placeholders() != channel_count) return SoundFault::mixing_loop;
    dsp_command(card_port, kDspSpeakerOn);
    dma_channel_on(card_dma_channel, 1);
    dsp_set_rate(card_port, mix_rate);
    if (!sb_buffer_setup(samples_per_frame)) return SoundFault::memory;
    // Buffer 0 holds the first frame's sound, played by the first retrace; its player tick
    // starts the first row.
    select_output_buffer(0);
    // Mixing precedes the tick, as in mix_next_buffer, so notes started by this tick are first
    // heard in buffer 1.
    mix_frame();
    player_tick();
    return SoundFault::none;
}

}  // namespace

SoundFault sound_prepare(uint32_t rate) {
    if (rate > kHighestRate) return SoundFault::rate;
    mix_rate = uint16_t(rate);
    samples_per_frame = uint16_t(rate / kFramesPerSecond);
    player_init();
    mixer_reset_channels();
    output_buffer_index = 0;

    if (device_code == kDeviceGravis) {
        gus_rate = kGusOutputRate;
        gus_start_output();
    } else if (device_code == kDeviceSoundBlaster) {
        return start_sound_blaster(rate);
    }
    return SoundFault::none;
}

uint16_t sound_start(uint32_t rate) {
    if (sound_prepare(rate) != SoundFault::none) return 0;
    install_retrace_isr(device_code == kDeviceSoundBlaster ? retrace_isr_sb : retrace_isr);
    return 1;
}

void sound_stop() {
    if (device_code == kDeviceSoundBlaster) {
        // With interrupts off, retrace_isr_sb cannot start another block between these card
        // commands.
        interrupts_off();
        restore_timer_vector();
        dsp_command(card_port, kDspSpeakerOff);
        dma_channel_on(card_dma_channel, 0);
        dsp_reset(card_port);
        interrupts_on();
    } else {
        interrupts_off();
        pit_restore();
        restore_timer_vector();
        interrupts_on();
        if (device_code == kDeviceGravis) gus_reset();
    }
    resync_dos_clock();
    // On the Sound Blaster path, dsp_reset's pit_delay has left its own reload in the timer, so
    // this must follow the reset.
    pit_restore();
}
