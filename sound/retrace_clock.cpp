#include "sound/retrace_clock.h"

#include "core/ports.h"
#include "core/state.h"
#include "sound/mixer.h"
#include "sound/player.h"
#include "sound/sb.h"
#include "sound/sound.h"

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
    port_out8(kPitControl, kPitChannel0Mode2);
    port_out8(kPitChannel0, uint8_t(kPitReload));
    port_out8(kPitChannel0, uint8_t(kPitReload >> 8));
}

uint16_t read_pit_count() {
    port_out8(kPitControl, kPitChannel0Latch);
    const uint8_t low = port_in8(kPitChannel0);
    return uint16_t(low | port_in8(kPitChannel0) << 8);
}

uint8_t from_bcd(uint8_t v) { return uint8_t((v >> 4) * 10 + (v & 15)); }

}  // namespace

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

void restore_timer_vector() {
    if (!timer_vector_saved) return;
    dos_set_vector(8, saved_timer_vector);
    timer_vector_saved = false;
}

void mix_next_buffer() {
    select_output_buffer(uint16_t(output_buffer_index ^ 1));
    mix_frame();
    player_tick();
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
    port_out8(kPicCommand, kPicEndOfInterrupt);
}

void retrace_isr_sb() {
    wait_retrace_begun();
    arm_timer();
    ++retrace_ticks;
    // Play the buffer mixed one frame earlier; it ends before the next retrace.
    sb_play_buffer(card_port, card_dma_channel);
    frame_hook();
    mix_next_buffer();
    // No wait for the end of the retrace: the mixing has taken longer than the retrace lasts.
    scene_hook();
    port_out8(kPicCommand, kPicEndOfInterrupt);
}

void pit_delay() {
    port_out8(kPitControl, kPitChannel0Mode2);
    port_out8(kPitChannel0, 0xB4);
    port_out8(kPitChannel0, 0xB4);
    const uint16_t first = read_pit_count();
    for (;;) {
        const uint16_t count = read_pit_count();
        // The counter runs down; more than 6 counts below the first reading is enough. The
        // difference wraps in 16 bits, so a reload between the readings ends the wait too.
        if (uint16_t(first - count) > 6) break;
        idle_step();
    }
}

void pit_restore() {
    port_out8(kPitChannel0, 0);
    port_out8(kPitChannel0, 0);
    port_out8(kPitControl, kPitChannel0Latch);
}

void resync_dos_clock() {
    const RtcTime time = bios_read_rtc_time();
    const RtcDate date = bios_read_rtc_date();
    dos_set_date(uint16_t(from_bcd(date.century) * 100 + from_bcd(date.year)), from_bcd(date.month),
                 from_bcd(date.day));
    dos_set_time(from_bcd(time.hours), from_bcd(time.minutes), from_bcd(time.seconds), 0);
}
