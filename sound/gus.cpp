/*
 * Drives the card through indexed registers: a register number goes to the select port, then its
 * value to the data port. Voice registers act on whichever voice was selected last, so
 * gus_select_voice must come before a frequency, volume or note start. Every port is taken
 * relative to gus_port, which gus_detect sets before its reset and memory test. Sample bytes go to
 * on-board memory through gus_upload, and gus_voice_start later points a voice at them using the
 * card addresses in sample_table.
 */
#include "sound/gus.h"

#include "pc/pc.h"
#include "sound/module.h"
#include "sound/retrace_clock.h"

uint16_t gus_port = 0x220;
uint32_t gus_rate = kGusOutputRate;

namespace {

constexpr uint16_t kMixControl = 0x000;
constexpr uint16_t kVoiceSelect = 0x102;
constexpr uint16_t kRegisterSelect = 0x103;
constexpr uint16_t kDataLow = 0x104;
constexpr uint16_t kDataHigh = 0x105;
constexpr uint16_t kDram = 0x107;

constexpr uint8_t kVoiceStopAtReset = 0x03;
constexpr uint8_t kVoiceStop = 0x02;
constexpr uint8_t kVoiceRunLooped = 0x08;
constexpr uint8_t kVoiceRunOnce = 0x00;
constexpr uint8_t kPanCentre = 0x08;
constexpr uint8_t kRampStopped = 0x03;
// The register takes the voice count minus one, so 13 means 14 voices.
constexpr uint8_t kFourteenVoices = 0x0D;
constexpr uint8_t kResetHold = 0x00;
// Differs from the quiet value only in bit 2, the card's interrupt enable.
constexpr uint8_t kResetRunWithInterrupts = 0x07;
constexpr uint8_t kResetRunQuiet = 0x03;
// Line input off, output on, latches enabled.
constexpr uint8_t kMixLineOutOnly = 0x09;
constexpr uint8_t kDetectPattern = 0x42;
constexpr uint32_t kPeriodClock = 3546836;

// The address is split over two registers: 0x12345 is written as 0x2345, then 0x01.
void set_dram_address(uint32_t address) {
    gus_write16(kGusDramLow, uint16_t(address));
    gus_write8(kGusDramHigh, uint8_t(address >> 16));
}

}  // namespace

// Eight-bit registers take their value through the high data port; 16-bit ones are written as a
// word starting at the low port.
void gus_write8(uint8_t reg, uint8_t value) {
    port_out8(uint16_t(gus_port + kRegisterSelect), reg);
    port_out8(uint16_t(gus_port + kDataHigh), value);
}

void gus_write16(uint8_t reg, uint16_t value) {
    port_out8(uint16_t(gus_port + kRegisterSelect), reg);
    port_out16(uint16_t(gus_port + kDataLow), value);
}

void gus_select_voice(uint8_t voice) { port_out8(uint16_t(gus_port + kVoiceSelect), voice); }

void gus_poke(uint32_t address, uint8_t value) {
    set_dram_address(address);
    port_out8(uint16_t(gus_port + kDram), value);
}

uint8_t gus_peek(uint32_t address) {
    set_dram_address(address);
    return port_in8(uint16_t(gus_port + kDram));
}

void gus_upload(FarPtr source, uint32_t address, uint32_t n) {
    const bool were_enabled = interrupts_enabled();
    // Each byte needs several port writes that share one register select; a handler using the card
    // between them would send the byte elsewhere.
    interrupts_off();
    for (uint32_t i = 0; i < n; ++i) {
        // The source offset is 16 bits: it wraps inside its segment as a string move would.
        const uint8_t byte = *far_address(FarPtr{source.segment, uint16_t(source.offset + i)});
        // The address is set again for each byte, as the memory port does not advance it.
        gus_poke(address + i, byte);
    }
    if (were_enabled) interrupts_on();
}

// For 0x12345 the pair is 0x0246 and 0x8A00.
void gus_set_address(uint8_t reg, uint32_t address) {
    gus_write16(reg, uint16_t(address >> 7));
    gus_write16(uint8_t(reg + 1), uint16_t(address << 9));  // 16 bits: address bits 6..0 on top
}

uint16_t gus_frequency_value(uint16_t period) {
    if (period == 0) return 0;
    // Integer steps throughout: at 44100 the first quotient is 80, so period 428 gives 40960 / 428
    // = 95, doubled to 190. The result is always even, and period 1 gives 81920, which wraps to
    // 16384.
    return uint16_t((kPeriodClock / gus_rate) * 512 / period * 2);
}

uint16_t gus_volume_value(uint16_t volume) {
    // Five straight segments along the card's logarithmic scale. Beyond 64 the last segment
    // would run past 16 bits, so louder settings play at full volume.
    const uint32_t v = volume > 64 ? 64 : volume;
    // Zero needs its own case, since the first segment would start at 0xAA00. The top setting, 64,
    // gives 0xEB70.
    if (v == 0) return 0;
    if (v <= 15) return uint16_t(0xAA00 + 560 * v);
    if (v <= 31) return uint16_t(0xCD00 + 272 * (v - 16));
    if (v <= 47) return uint16_t(0xDE00 + 128 * (v - 32));
    if (v <= 58) return uint16_t(0xE600 + 96 * (v - 48));
    return uint16_t(0xE9C0 + 72 * (v - 58));
}

void gus_set_frequency(uint16_t period) {
    if (period == 0) return;
    gus_write16(kGusFrequency, gus_frequency_value(period));
}

void gus_set_volume(uint16_t volume) { gus_write16(kGusCurrentVolume, gus_volume_value(volume)); }

void gus_reset() {
    gus_write8(kGusReset, kResetHold);
    port_out8(uint16_t(gus_port + kMixControl), kMixLineOutOnly);
    // A plain processor delay (it reads no port), then the timer-measured one.
    volatile uint16_t spin = 0;
    for (uint16_t i = 0; i < 3000; ++i) spin = i;
    (void)spin;
    pit_delay();
    gus_write8(kGusReset, kResetRunWithInterrupts);
    for (uint8_t voice = 0; voice < 32; ++voice) {
        gus_select_voice(voice);
        gus_write8(kGusVoiceControl, kVoiceStopAtReset);
        gus_write8(kGusRampControl, kRampStopped);
        pit_delay();
        // Written again after the delay because the GF1 updates these control registers itself and
        // can overwrite the first write.
        gus_write8(kGusVoiceControl, kVoiceStopAtReset);
        gus_write8(kGusRampControl, kRampStopped);
    }
}

// Resets the card and overwrites on-board byte 0, so it has to run before samples are uploaded.
// The port stays stored even when the test fails.
int gus_detect(uint16_t port) {
    gus_port = port;
    gus_reset();
    gus_poke(0, kDetectPattern);
    if (gus_peek(0) != kDetectPattern) return 0;
    for (uint8_t voice = 0; voice < 32; ++voice) {
        gus_select_voice(voice);
        gus_write8(kGusVoiceControl, kVoiceStopAtReset);
    }
    return 1;
}

void gus_start_output() {
    gus_write8(kGusActiveVoices, kFourteenVoices);
    gus_write8(kGusReset, kResetRunQuiet);
}

void gus_voice_start(uint16_t sample, uint16_t period) {
    const SampleEntry& s = sample_table[sample % kMaxSamples];
    // Stopped first so the voice does not run on a half-changed set of addresses. Volume is not
    // touched here, and period 0 keeps the previous frequency.
    gus_write8(kGusVoiceControl, kVoiceStop);
    gus_set_frequency(period);
    gus_write8(kGusPan, kPanCentre);
    // Card end below card start: a sample without data stays stopped.
    if (int32_t(s.card_end) < int32_t(s.card_start)) return;
    if (s.looped) {
        // The start register is where the loop returns to, while the current address begins at the
        // sample's start, so the part before the loop plays once.
        gus_set_address(kGusStartHigh, s.card_loop_start);
        gus_set_address(kGusEndHigh, s.card_end);
        gus_set_address(kGusCurrentHigh, s.card_start);
        gus_write8(kGusVoiceControl, kVoiceRunLooped);
    } else {
        gus_set_address(kGusStartHigh, s.card_start);
        gus_set_address(kGusEndHigh, s.card_end);
        gus_set_address(kGusCurrentHigh, s.card_start);
        gus_write8(kGusVoiceControl, kVoiceRunOnce);
    }
}
