// The show's single clock: the timer interrupt locked to the display's vertical retrace, the
// timer's re-arming and restoring, the timer-measured short delay and the DOS clock resync.
#pragma once
#include <cstdint>

#include "pc/pc.h"

constexpr uint16_t kPitReload = 0x4140;  // 16704 counts: 14.0 ms, a little less than a frame

// The interrupt routines: retrace_isr for no sound and the Gravis Ultrasound, retrace_isr_sb
// for the Sound Blaster family.
void retrace_isr();
void retrace_isr_sb();

// The Sound Blaster family's music work of a frame: the other buffer is mixed, then one player
// tick runs.
void mix_next_buffer();

// Saves the timer vector, sets routine on it and arms the timer at the start of a retrace.
void install_retrace_isr(InterruptRoutine routine);
// Puts back the vector install_retrace_isr saved; nothing when none was saved.
void restore_timer_vector();

// A busy wait of more than 6 timer counts (about 5 us), for the cards' resets.
void pit_delay();
// The timer back to the system's rate: reload 0, 65536 counts.
void pit_restore();
// The DOS date and time set from the real-time clock, after the timer ran at another rate.
void resync_dos_clock();
