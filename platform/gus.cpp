/*
 * Port writes pick a voice and a register and then change the card's state, while audio requests
 * turn that state into sound. The machine calls render_audio up to the present before it passes on
 * a port access, so a register change is heard from its own moment on. Rendering follows the
 * card's own output clock, whose period grows with the active-voice count. Each time that clock
 * falls due, mix_sample sums and steps the voices, and the last two results are interpolated to
 * the host's frames. Calls must therefore come with rising frame numbers.
 */
#include "platform/gus.h"

#include <algorithm>
#include <cmath>

#include "platform/scaled.h"

namespace platform {

namespace {
// One voice slot of the GF1 takes 1.619695497 us: the output period is that times the active
// voices, kept here in thousandths of a picosecond.
constexpr int64_t kSlotMilliPicos = 1'619'695'497;

// Host frame n as a moment on the machine's clock, so it can be compared with next_output_at_:
// frame 44100 falls at one second.
Picos frame_time(uint64_t n) { return scaled<kPicosPerSecond, Machine::kAudioRate>(int64_t(n)); }

// Registers 00h to 0Dh act on the voice last chosen through the voice select; 0Eh, 43h, 44h and
// 4Ch keep one value for the whole card.
constexpr uint8_t kRegVoiceControl = 0x00;
constexpr uint8_t kRegFrequency = 0x01;
constexpr uint8_t kRegStartHigh = 0x02;
constexpr uint8_t kRegStartLow = 0x03;
constexpr uint8_t kRegEndHigh = 0x04;
constexpr uint8_t kRegEndLow = 0x05;
constexpr uint8_t kRegVolume = 0x09;
constexpr uint8_t kRegCurrentHigh = 0x0A;
constexpr uint8_t kRegCurrentLow = 0x0B;
constexpr uint8_t kRegPan = 0x0C;
constexpr uint8_t kRegRampControl = 0x0D;
constexpr uint8_t kRegActiveVoices = 0x0E;
constexpr uint8_t kRegDmaAddress = 0x42;
constexpr uint8_t kRegDramLow = 0x43;
constexpr uint8_t kRegDramHigh = 0x44;
constexpr uint8_t kRegReset = 0x4C;
constexpr uint8_t kReadFlag = 0x80;  // voice registers read back at their number + 80h

// A set bit silences the card, the opposite sense to kResetOutput, which must be set for sound.
constexpr uint8_t kMixOutputOff = 0x02;

// Address registers: the high one holds bits 12..0 of the 20.9 address's upper word.
void set_high(uint32_t& address, uint16_t value) {
    // Byte address 10000h is 2000000h in 20.9 form, so it arrives as high word 0200h and low word
    // 0000h. Each half leaves the other alone, and either may be written first.
    address = (address & 0xFFFF) | uint32_t(value & 0x1FFF) << 16;
}
void set_low(uint32_t& address, uint16_t value) { address = (address & 0x1FFF0000) | value; }

// 220h/322h..327h belong to base 220h, 240h/342h..347h to base 240h.
uint16_t base_offset(uint16_t port) { return uint16_t(port - (0x200 | (port & 0xF0))); }
}  // namespace

Gus::Gus(Machine& machine) : machine_(machine), memory_(kMemoryBytes, 0) {
    for (uint16_t base : kBasePorts) {
        machine_.claim(base + kMixControl, base + kMixControl, this);
        machine_.claim(base + kVoiceSelect, base + kDram, this);
    }
}

// The period is in thousandths of a picosecond, hence 1e15: 14 voices give about 44100 Hz, 32
// voices about 19.3 kHz.
double Gus::output_rate_hz() const { return 1e15 / double(kSlotMilliPicos * active_voices_); }

int32_t Gus::gain_of(uint16_t volume) {
    // 12-bit logarithmic level, about 0.0235 dB a step, 4095 = full gain.
    static const std::array<int32_t, 4096> table = [] {
        // Entry 0 keeps its zero, so level 0 is truly silent; the formula would round to 1 there.
        std::array<int32_t, 4096> t{};
        for (int v = 1; v < 4096; ++v)
            t[v] = int32_t(std::lround(65536.0 * std::pow(1.0027092, double(v - 4095))));
        return t;
    }();
    // The low four bits are not part of the level: FFF0h to FFFFh all give 65536, and 256 levels
    // lower, at EFF0h, the gain is about half.
    return table[volume >> 4];
}

// The read flag is masked off, so 01h and 81h count as the same width.
bool Gus::is_16_bit(uint8_t reg) {
    switch (reg & 0x7F) {
    case kRegFrequency:
    case kRegStartHigh:
    case kRegStartLow:
    case kRegEndHigh:
    case kRegEndLow:
    case kRegVolume:
    case kRegCurrentHigh:
    case kRegCurrentLow:
    case kRegDmaAddress:
    case kRegDramLow: return true;
    default: return false;
    }
}

void Gus::write_register(uint8_t reg, uint16_t value) {
    Voice& v = voices_[selected_voice_ & 31];
    const uint8_t byte = uint8_t(value);
    switch (reg) {
    case kRegVoiceControl: v.control = byte; break;
    case kRegFrequency: v.frequency = value; break;
    case kRegStartHigh: set_high(v.start, value); break;
    case kRegStartLow: set_low(v.start, value); break;
    case kRegEndHigh: set_high(v.end, value); break;
    case kRegEndLow: set_low(v.end, value); break;
    case kRegVolume: v.volume = value; break;
    case kRegCurrentHigh: set_high(v.current, value); break;
    case kRegCurrentLow: set_low(v.current, value); break;
    case kRegPan: v.pan = byte & 0x0F; break;
    case kRegRampControl: v.ramp_control = byte; break;
    case kRegActiveVoices:
        // The GF1 runs no fewer than 14 voices.
        active_voices_register_ = byte;
        // CDh gives 13 + 1 = 14 voices and DFh gives 32. The raw byte is kept apart, so a count
        // below 14 still reads back as written.
        active_voices_ = std::max((byte & 0x1F) + 1, 14);
        break;
    case kRegDramLow: dram_address_ = (dram_address_ & 0xFF0000) | value; break;
    case kRegDramHigh: dram_address_ = (dram_address_ & 0x00FFFF) | uint32_t(byte) << 16; break;
    case kRegReset: reset_ = byte & 0x07; break;
    default: break;
    }
}

uint16_t Gus::read_register(uint8_t reg) const {
    const Voice& v = voices_[selected_voice_ & 31];
    switch (reg) {
    case kReadFlag | kRegVoiceControl: return v.control;
    case kReadFlag | kRegFrequency: return v.frequency;
    case kReadFlag | kRegStartHigh: return uint16_t(v.start >> 16);
    case kReadFlag | kRegStartLow: return uint16_t(v.start);
    case kReadFlag | kRegEndHigh: return uint16_t(v.end >> 16);
    case kReadFlag | kRegEndLow: return uint16_t(v.end);
    case kReadFlag | kRegVolume: return v.volume;
    case kReadFlag | kRegCurrentHigh: return uint16_t(v.current >> 16);
    case kReadFlag | kRegCurrentLow: return uint16_t(v.current);
    case kReadFlag | kRegPan: return v.pan;
    case kReadFlag | kRegRampControl: return v.ramp_control;
    case kReadFlag | kRegActiveVoices: return active_voices_register_ | 0xC0;
    case kRegDramLow: return uint16_t(dram_address_);
    case kRegDramHigh: return uint8_t(dram_address_ >> 16);
    case kRegReset: return reset_;
    default: return 0xFF;
    }
}

uint8_t Gus::in8(uint16_t port) {
    const uint16_t offset = base_offset(port);
    switch (offset) {
    case kVoiceSelect: return selected_voice_;
    case kRegisterSelect: return selected_register_;
    case kDataLow: return uint8_t(read_register(selected_register_));
    case kDataHigh: {
        const uint16_t v = read_register(selected_register_);
        // An 8-bit register shows the same byte on both data ports.
        return is_16_bit(selected_register_) ? uint8_t(v >> 8) : uint8_t(v);
    }
    case kDram: return memory(dram_address_);
    default: return 0xFF;
    }
}

void Gus::out8(uint16_t port, uint8_t value) {
    const uint16_t offset = base_offset(port);
    switch (offset) {
    case kMixControl: mix_control_ = value; break;
    case kVoiceSelect: selected_voice_ = value & 0x1F; break;
    case kRegisterSelect: selected_register_ = value; break;
    case kDataLow: data_low_ = value; break;
    // For a 16-bit register the low byte must go out first, as it is only latched until now. With
    // 01h selected, 00h and then 04h set frequency 0400h, one sample byte per output sample.
    case kDataHigh:
        // A 16-bit register takes effect when its high byte arrives; 8-bit ones take this byte.
        if (is_16_bit(selected_register_))
            write_register(selected_register_, uint16_t(value << 8 | data_low_));
        else write_register(selected_register_, value);
        break;
    // The address does not advance by itself: a loader sets it again for each byte.
    case kDram: memory_[dram_address_ & (kMemoryBytes - 1)] = value; break;
    default: break;
    }
}

bool Gus::playing() const {
    if (!(reset_ & kResetRun)) return false;
    for (int i = 0; i < active_voices_; ++i)
        if (voices_[i].running()) return true;
    return false;
}

// Changes the voices as well as reading them, so it must run exactly once per output sample.
void Gus::mix_sample(int32_t& left, int32_t& right) {
    left = right = 0;
    if (!(reset_ & kResetRun)) return;
    int64_t l = 0, r = 0;
    for (int i = 0; i < active_voices_; ++i) {
        Voice& v = voices_[i];
        if (!v.running()) continue;
        // The GF1 interpolates between the byte at the address and the next one.
        const uint32_t a = v.current >> 9;
        const int32_t s0 = int8_t(memory(a));
        const int32_t s1 = int8_t(memory(a + 1));
        // The 9 fraction bits become the weight: bytes 10 and 20 with fraction 256 give 5120 +
        // 2560 = 7680, which is 15 * 512.
        const int32_t s = s0 * 512 + (s1 - s0) * int32_t(v.current & 511);
        // Full gain puts one voice at half the 16-bit range.
        const int64_t out = int64_t(s) * gain_of(v.volume) >> 18;
        // The nearer side stays at full level and only the other one falls. Pan 0 gives 15 and 0
        // fifteenths, pan 7 gives 15 and 14, pan 15 gives 0 and 15.
        l += out * std::min(15, 2 * (15 - v.pan)) / 15;
        r += out * std::min(15, 2 * v.pan) / 15;

        // Frequency counts 1/1024 of a byte but the address has 9 fraction bits, so the lowest bit
        // is dropped.
        v.current += v.frequency >> 1;
        if (v.current >= v.end) {
            if (v.control & kVoiceLoop) {
                // The overshoot is carried into the loop to keep the pitch steady: with start 100,
                // end 200 and current 205, play goes on at 105. A start at or past the end has no
                // length to divide by, and the voice is put at start.
                const uint32_t length = v.end > v.start ? v.end - v.start : 0;
                v.current = length ? v.start + (v.current - v.end) % length : v.start;
            } else {
                // The stopped bit shows when the program reads voice control back, so it can tell
                // that the sample has ended.
                v.control |= kVoiceStopped;
                v.current = v.end;
            }
        }
    }
    // Tested only after the loop, so voices keep moving and can stop while the output is muted.
    if (!(reset_ & kResetOutput) || (mix_control_ & kMixOutputOff)) return;
    // One voice reaches about 16384, so a few loud ones together pass the 16-bit range.
    left = int32_t(std::clamp<int64_t>(l, -32768, 32767));
    right = int32_t(std::clamp<int64_t>(r, -32768, 32767));
}

void Gus::step_output_clock() {
    // With 14 voices a period is 22,675,736.958 ps: the first step adds 22,675,736 and keeps 958,
    // the second adds 22,675,737 and keeps 916.
    output_milli_ += kSlotMilliPicos * active_voices_;
    next_output_at_ += output_milli_ / 1000;
    output_milli_ %= 1000;
}

void Gus::render_audio(int32_t* stereo, uint32_t count, uint64_t first) {
    if (count == 0) return;
    // No voice plays and the last two output samples were silent: the output clock runs on,
    // and the frames stay silent.
    if (!playing() && previous_ == std::array<int32_t, 2>{} &&
        current_ == std::array<int32_t, 2>{}) {
        // The clock must still be moved here, or the next voice to start would be stepped through
        // all the silent time at once.
        const Picos last = frame_time(first + count - 1);
        while (next_output_at_ <= last) {
            current_at_ = next_output_at_;
            step_output_clock();
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const Picos t = frame_time(first + i);
        // A host frame may need no new sample or several; with 32 voices one is made about every
        // 2.3 frames. As next_output_at_ starts at 0, the first frame makes one, which keeps the
        // period below from being zero.
        while (next_output_at_ <= t) {
            previous_ = current_;
            mix_sample(current_[0], current_[1]);
            current_at_ = next_output_at_;
            step_output_clock();
        }
        // Linear interpolation between the last two output samples, one output period late.
        // current_at_ <= t < next_output_at_, a period of at most 32 voice slots apart: the
        // product fits 64 bits.
        const Picos period = next_output_at_ - current_at_;
        // A Q16 weight from 0 to 65535: halfway through the period it is 32768, and samples 100
        // and 300 give 200. The result is added because other devices share the buffer.
        const int64_t f = (t - current_at_) * 65536 / period;
        for (int c = 0; c < 2; ++c)
            stereo[2 * i + c] += previous_[c] + int32_t((current_[c] - previous_[c]) * f >> 16);
    }
}

}  // namespace platform
