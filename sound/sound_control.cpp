#include "core/state.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "sound/mixer.h"
#include "sound/player.h"
#include "sound/sound.h"

uint16_t device_code = kDeviceNone;
uint16_t card_port = 0;
uint16_t card_dma_channel = 0;
uint16_t card_interrupt_line = 0;

namespace {

InterruptRoutine saved_timer_vector = nullptr;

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

uint8_t from_bcd(uint8_t v) { return uint8_t((v >> 4) * 10 + (v & 15)); }

}  // namespace

uint16_t sound_setup(uint16_t device, uint16_t port, uint16_t interrupt_line, uint16_t dma_channel) {
    frame_hook = empty_hook;
    scene_hook = empty_hook;
    (void)port;
    (void)interrupt_line;
    (void)dma_channel;
    if (device == kDeviceNone) {
        device_code = kDeviceNone;
        return 1;
    }
    return 0;
}

uint16_t sound_start(uint32_t rate) {
    mix_rate = uint16_t(rate);
    samples_per_frame = uint16_t(rate / 70);
    if (rate > kHighestRate) return 0;
    player_init();

    saved_timer_vector = dos_get_vector(8);
    dos_set_vector(8, retrace_isr);

    interrupts_off();
    wait_retrace_over();
    wait_retrace_begun();
    arm_timer();
    interrupts_on();
    return 1;
}

// Once per displayed frame: it comes a little before the retrace and waits for it, so every
// run is aligned to the retrace start and the timer never drifts against the display.
void retrace_isr() {
    wait_retrace_begun();
    arm_timer();
    ++retrace_ticks;
    frame_hook();
    wait_retrace_over();
    scene_hook();
    port_out8(0x20, 0x20);
}

void retrace_isr_sb() { retrace_isr(); }

void sound_stop() {
    interrupts_off();
    pit_restore();
    dos_set_vector(8, saved_timer_vector);
    interrupts_on();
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
        // The counter runs down; more than 6 counts below the first reading is enough.
        if (count < first && first - count > 6) break;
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
