/*
 * Turns DSP port writes into sound added to the host's stereo buffer. Bytes written to the command
 * port collect in command_byte until a command has its arguments, and a single-cycle command then
 * opens a block. The block's samples are pulled through the DMA controller only while render_audio
 * runs, so its progress follows the rendering and not the port accesses. Each port access first
 * calls advance, so that a reset answer already due is queued before the register is looked at.
 */
#include "platform/sound_blaster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/dma.h"
#include "platform/scaled.h"

namespace platform {

namespace {
constexpr uint8_t kCommandDirectOutput = 0x10;
constexpr uint8_t kCommandSingleCycle = 0x14;
constexpr uint8_t kCommandTimeConstant = 0x40;
constexpr uint8_t kCommandSpeakerOn = 0xD1;
constexpr uint8_t kCommandSpeakerOff = 0xD3;
constexpr uint8_t kCommandVersion = 0xE1;

constexpr Picos kPicosPerMicrosecond = kPicosPerSecond / 1'000'000;

Picos frame_time(uint64_t n) { return scaled<kPicosPerSecond, Machine::kAudioRate>(int64_t(n)); }

// Tells command_byte how many bytes to wait for. A command not listed here counts as complete at
// once and has no effect.
uint8_t argument_count(uint8_t command) {
    switch (command) {
    case kCommandDirectOutput:
    case kCommandTimeConstant: return 1;
    case kCommandSingleCycle: return 2;
    default: return 0;
    }
}
}  // namespace

SoundBlaster::SoundBlaster(Machine& machine, Dma8237& dma) : machine_(machine), dma_(dma) {
    for (uint16_t base : kBasePorts) machine_.claim(base + kReset, base + kReadStatus + 1, this);
    set_filter();
}

void SoundBlaster::advance(Picos now) {
    if (reset_ == ResetState::Answering && now >= answer_at_) {
        reset_ = ResetState::Running;
        answer_at_ = kNever;
        out_data_.assign(1, 0xAA);
        ++resets_answered_;
    }
}

Picos SoundBlaster::next_event(Picos now) {
    Picos next = kNever;
    if (reset_ == ResetState::Answering) next = std::min(next, answer_at_);
    // The end of the busy time changes what a status read returns, so it is an event just like the
    // reset answer.
    if (busy_until_ > now) next = std::min(next, busy_until_);
    return next;
}

uint8_t SoundBlaster::in8(uint16_t port) {
    const Picos now = machine_.now();
    advance(now);
    switch (port & 0x0F) {
    case kReadData:
        if (!out_data_.empty()) {
            // Remembering the byte lets a read from an empty queue repeat the last one; after a
            // reset that is 0xFF.
            last_read_ = out_data_.front();
            out_data_.pop_front();
        }
        return last_read_;
    case kReadStatus: return out_data_.empty() ? 0x7F : 0xFF;
    case kWrite: return (reset_ != ResetState::Running || now < busy_until_) ? 0xFF : 0x7F;
    default: return 0xFF;
    }
}

void SoundBlaster::out8(uint16_t port, uint8_t value) {
    const Picos now = machine_.now();
    advance(now);
    switch (port & 0x0F) {
    case kReset:
        if (value & 1) {
            // Held in reset: the DSP drops what it was doing, output included.
            reset_ = ResetState::Held;
            answer_at_ = kNever;
            out_data_.clear();
            last_read_ = 0xFF;
            args_needed_ = args_have_ = 0;
            block_left_ = 0;
            next_sample_at_ = kNever;
            speaker_on_ = false;
            dac_ = 0x80;
        } else if (reset_ == ResetState::Held) {
            reset_ = ResetState::Answering;
            // Only a release from Held starts the delay, so writing 0 without a 1 before it does
            // nothing.
            answer_at_ = now + kResetAnswerDelay;
        }
        break;
    case kWrite:
        // Bytes sent during reset are dropped. Busy is only reported: a byte written before it
        // ends is still taken and restarts the time.
        if (reset_ != ResetState::Running) break;
        busy_until_ = now + kBusyTime;
        command_byte(value);
        break;
    default: break;
    }
}

void SoundBlaster::command_byte(uint8_t value) {
    if (args_needed_ > 0) {
        // args_ has two slots, which is the most argument_count ever asks for.
        args_[args_have_++] = value;
        if (args_have_ < args_needed_) return;
        args_needed_ = 0;
    } else {
        command_ = value;
        args_have_ = 0;
        args_needed_ = argument_count(value);
        if (args_needed_ > 0) return;
    }
    switch (command_) {
    case kCommandDirectOutput: dac_ = args_[0]; break;
    // The length comes low byte first and one less than the count: FFh, 0Fh means 4096 samples.
    case kCommandSingleCycle: start_block(uint32_t(args_[0] | args_[1] << 8) + 1); break;
    case kCommandTimeConstant: time_constant_ = args_[0]; break;
    case kCommandSpeakerOn: speaker_on_ = true; break;
    case kCommandSpeakerOff: speaker_on_ = false; break;
    case kCommandVersion: out_data_.insert(out_data_.end(), {0x02, 0x01}); break;
    default: break;
    }
}

// Replaces any block still running. A later time constant waits for the next block, because the
// period is set only here: 166 gives 90 us, about 11111 Hz.
void SoundBlaster::start_block(uint32_t samples) {
    // rate = 1000000 / (256 - tc): one sample every (256 - tc) microseconds, exactly.
    sample_period_ = Picos(256 - time_constant_) * kPicosPerMicrosecond;
    block_left_ = samples;
    next_sample_at_ = machine_.now();
    ++blocks_started_;
    set_filter();
}

void SoundBlaster::set_filter() {
    const double rate_hz = 1'000'000.0 / double(256 - time_constant_);
    // The corner follows the sample rate up to a 10 kHz ceiling; at 11111 Hz it is 5000 Hz.
    const double corner_hz = std::min(0.45 * rate_hz, 10'000.0);
    const double a = 1.0 - std::exp(-2.0 * std::numbers::pi * corner_hz / Machine::kAudioRate);
    filter_coefficient_ = std::clamp<int64_t>(std::llround(a * 65536.0), 1, 65536);
}

int32_t SoundBlaster::filtered(int32_t level) {
    // Moves the state by a Q16 fraction of its distance to the input; the 8 extra bits keep steps
    // smaller than one output unit.
    filter_state_ += ((int64_t(level) << 8) - filter_state_) * filter_coefficient_ >> 16;
    return int32_t(filter_state_ >> 8);
}

void SoundBlaster::fetch_due(Picos until) {
    while (block_left_ > 0 && next_sample_at_ <= until) {
        bool fetched = false;
        // Channels are tried in order and the first to give a byte wins, so one sample never takes
        // bytes from two.
        for (int c : kChannels) {
            uint8_t value = 0;
            if (dma_.read_transfer(c, value)) {
                dac_ = value;
                fetched = true;
                break;
            }
        }
        if (fetched) {
            --block_left_;
            ++samples_played_;
        } else {
            // No channel gives a byte: the DSP keeps its request up and waits.
            ++starved_;
        }
        // A starved attempt also moves on one period but leaves block_left_ alone, so the block
        // ends later instead of losing samples.
        next_sample_at_ = block_left_ > 0 ? next_sample_at_ + sample_period_ : kNever;
    }
}

void SoundBlaster::render_audio(int32_t* stereo, uint32_t count, uint64_t first) {
    // No block playing, nothing heard (speaker off, or the DAC at its midpoint) and a settled
    // filter: every frame adds 0.
    if (block_left_ == 0 && filter_state_ == 0 && (!speaker_on_ || dac_ == 128)) return;
    // A frame spans from the previous frame's time to its own. Frame 0 ends at time 0, so
    // beginning at -1 keeps the division by the span from being by zero.
    Picos begin = first > 0 ? frame_time(first - 1) : -1;
    for (uint32_t i = 0; i < count; ++i) {
        const Picos end = frame_time(first + i);
        // The DAC holds each sample until the next: integrate the held level over the frame.
        Picos t = begin;
        int64_t area = 0;
        while (block_left_ > 0 && next_sample_at_ <= end) {
            // A sample due before the frame began counts from t, giving an empty slice instead of
            // a negative one.
            const Picos e = std::max(next_sample_at_, t);
            area += int64_t(int(dac_) - 128) * (e - t);
            t = e;
            // Passing the due time itself makes exactly one fetch attempt, so the level before
            // each change is added up first.
            fetch_due(next_sample_at_);
        }
        area += int64_t(int(dac_) - 128) * (end - t);
        // Scales the mean to 16 bits: a held DAC value of 255 gives 127 * 256 = 32512. With the
        // speaker off the block still runs, but silently.
        const int32_t level = speaker_on_ ? int32_t(area * 256 / (end - begin)) : 0;
        const int32_t out = filtered(level);
        stereo[2 * i] += out;
        stereo[2 * i + 1] += out;
        begin = end;
    }
}

}  // namespace platform
