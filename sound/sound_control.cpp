#include "core/state.h"
#include "display/vga.h"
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
uint16_t card_interrupt_line = 0;

namespace {

InterruptRoutine saved_timer_vector = nullptr;
bool timer_vector_saved = false;

void wait_retrace_begun() {
    while (!(port_in8(kInputStatus1) & kInputStatusRetrace)) idle_step();
}

void wait_retrace_over() {
    while (port_in8(kInputStatus1) & kInputStatusRetrace) idle_step();
}

// Mode 2 with the reload: the next interrupt comes 14.0 ms after this moment.
void arm_timer() {
    port_out8(0x43, 0x34);
    port_out8(0x40, uint8_t(kPitReload));
    port_out8(0x40, uint8_t(kPitReload >> 8));
}

// Only a vector that sound_start saved goes back; before it there is nothing to restore.
void restore_timer_vector() {
    if (!timer_vector_saved) return;
    dos_set_vector(8, saved_timer_vector);
    timer_vector_saved = false;
}

uint8_t from_bcd(uint8_t v) { return uint8_t((v >> 4) * 10 + (v & 15)); }

}  // namespace

uint16_t sound_setup(uint16_t device, uint16_t port, uint16_t interrupt_line, uint16_t dma_channel) {
    frame_hook = empty_hook;
    scene_hook = empty_hook;
    switch (device) {
    case kDeviceSoundBlaster:
        if (!dsp_reset(port)) return 0;
        device_code = kDeviceSoundBlaster;
        card_dma_channel = dma_channel;
        card_interrupt_line = interrupt_line;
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

// The Sound Blaster's part of sound start; 0 when the card cannot play this module or rate.
uint16_t start_sound_blaster(uint32_t rate) {
    const uint32_t card_rate = dsp_card_rate(rate);
    if (card_rate == 0) return 0;
    mix_rate = uint16_t(card_rate);
    samples_per_frame = uint16_t(card_rate / 70);
    dma_length = uint16_t(samples_per_frame - 2);
    build_step_table();
    if (channel_count != 4) return 0;
    if (find_step_placeholders() != channel_count) return 0;
    dsp_command(kDspSpeakerOn);
    dma_channel_on(1);
    dsp_set_rate(mix_rate);
    if (!sb_buffer_setup(samples_per_frame)) return 0;
    // Buffer 0 holds the first frame's sound, played by the first retrace; its player tick
    // starts the first row.
    select_output_buffer(0);
    mix_frame();
    return 1;
}

void install_retrace_isr(InterruptRoutine routine) {
    saved_timer_vector = dos_get_vector(8);
    timer_vector_saved = true;
    dos_set_vector(8, routine);
    interrupts_off();
    wait_retrace_over();
    wait_retrace_begun();
    arm_timer();
    interrupts_on();
}

}  // namespace

uint16_t sound_start(uint32_t rate) {
    if (rate > kHighestRate) return 0;
    mix_rate = uint16_t(rate);
    samples_per_frame = uint16_t(rate / 70);
    player_init();
    output_buffer_index = 0;

    if (device_code == kDeviceGravis) {
        gus_rate = 44100;
        gus_start_output();
    } else if (device_code == kDeviceSoundBlaster) {
        if (!start_sound_blaster(rate)) return 0;
        install_retrace_isr(retrace_isr_sb);
        return 1;
    }
    install_retrace_isr(retrace_isr);
    return 1;
}

// Once per displayed frame: it comes a little before the retrace and waits for it, so every
// run is aligned to the retrace start and the timer never drifts against the display.
void retrace_isr() {
    wait_retrace_begun();
    arm_timer();
    ++retrace_ticks;
    frame_hook();
    if (device_code == kDeviceGravis) gus_player_tick();
    wait_retrace_over();
    scene_hook();
    port_out8(0x20, 0x20);
}

void retrace_isr_sb() {
    wait_retrace_begun();
    arm_timer();
    ++retrace_ticks;
    // Play the buffer mixed one frame earlier; it ends before the next retrace.
    dma_channel_on(0);
    dma_set_address(output_buffers[output_buffer_index]);
    dma_set_count(dma_length);
    dma_channel_on(1);
    dsp_start_block(dma_length);
    frame_hook();
    select_output_buffer(uint16_t(output_buffer_index ^ 1));
    mix_frame();
    // No wait for the end of the retrace: the mixing has taken longer than the retrace lasts.
    scene_hook();
    port_out8(0x20, 0x20);
}

void sound_stop() {
    if (device_code == kDeviceSoundBlaster) {
        interrupts_off();
        restore_timer_vector();
        dsp_command(kDspSpeakerOff);
        dma_channel_on(0);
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
    pit_restore();
}

void pit_delay() {
    port_out8(0x43, 0x34);
    port_out8(0x40, 0xB4);
    port_out8(0x40, 0xB4);
    port_out8(0x43, 0x00);
    const uint8_t low = port_in8(0x40);
    const uint16_t first = uint16_t(low | port_in8(0x40) << 8);
    for (;;) {
        port_out8(0x43, 0x00);
        const uint8_t l = port_in8(0x40);
        const uint16_t count = uint16_t(l | port_in8(0x40) << 8);
        // The counter runs down; more than 6 counts below the first reading is enough. The
        // difference wraps in 16 bits, so a reload between the readings ends the wait too.
        if (uint16_t(first - count) > 6) break;
        idle_step();
    }
}

void pit_restore() {
    port_out8(0x40, 0);
    port_out8(0x40, 0);
    port_out8(0x43, 0);
}

void resync_dos_clock() {
    const RtcTime time = bios_read_rtc_time();
    const RtcDate date = bios_read_rtc_date();
    dos_set_date(uint16_t(from_bcd(date.century) * 100 + from_bcd(date.year)), from_bcd(date.month),
                 from_bcd(date.day));
    dos_set_time(from_bcd(time.hours), from_bcd(time.minutes), from_bcd(time.seconds), 0);
}
