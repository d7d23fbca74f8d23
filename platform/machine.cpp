#include "platform/machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/scaled.h"
#include "platform/vga.h"

namespace platform {

namespace {
// A real-time host is asked for its events at most every 2 ms, when the machine wakes up.
constexpr Picos kPollInterval = kPicosPerSecond / 500;
// The machine sleeps until its next event, but no longer than this, so that a host with
// nothing scheduled still sees its window's events.
constexpr Picos kLongestSleep = kPicosPerSecond / 50;
// Waits shorter than this spin; longer ones sleep (the vertical retrace, 63.6 us, sleeps).
constexpr Picos kShortestSleep = kPicosPerSecond / 20000;
}  // namespace

void Host::console_write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

Machine::Machine(Host& host, MachineConfig config) : host_(host), config_(std::move(config)) {
    real_origin_ = real_now();
    memory_ = std::make_unique<Memory>(config_.free_memory_bytes);
    pic_ = std::make_unique<Pic>(*this);
    pit_ = std::make_unique<Pit>(*this);
    keyboard_ = std::make_unique<Keyboard>(*this);
    vga_ = std::make_unique<Vga>(*this);
    dos_ = std::make_unique<Dos>(*this);
    clocked_ = {vga_.get(), pit_.get(), keyboard_.get()};
    vectors_[8] = &system_timer_handler;
    vectors_[9] = &system_keyboard_handler;
    interrupt_flag_ = true;
    if (config_.sound_cards) install_sound_cards(*this);
}

Machine::~Machine() {
    if (current_ == this) current_ = previous_current_;
}

void Machine::make_current() {
    if (current_ == this) return;
    previous_current_ = current_;
    current_ = this;
}

Machine::Routine Machine::default_vector(uint8_t n) const {
    if (n == 8) return &system_timer_handler;
    if (n == 9) return &system_keyboard_handler;
    return nullptr;
}

Picos Machine::real_now() {
    if (config_.host_clock) return config_.host_clock();
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() * 1000;
}

// In real time the clock follows the host's, but never reaches an event that has not been
// processed. When the host wakes up late for an event, the machine's time goes on from the
// event's moment, as far behind the host as the wake-up was late, until the next wait lets it
// catch up: so the program reacts to an edge (the retrace interrupt re-arming the timer, say)
// at the machine time of the edge, and a late wake-up never skews the next interrupt.
Picos Machine::host_time() {
    return config_.clock == ClockMode::Virtual ? virtual_now_ : real_now() - real_origin_;
}

Picos Machine::now() {
    if (config_.clock == ClockMode::Virtual) return virtual_now_;
    if (schedule_dirty_) return last_now_;
    const Picos t = std::min(real_now() - real_origin_ - lag_, next_event_ - 1);
    if (t > last_now_) last_now_ = t;
    return last_now_;
}

void Machine::switch_to_real_time() {
    if (config_.clock == ClockMode::Real) return;
    config_.clock = ClockMode::Real;
    real_origin_ = real_now() - virtual_now_;
    last_now_ = last_poll_ = virtual_now_;
    lag_ = 0;
}

void Machine::follow_host() {
    if (config_.clock != ClockMode::Real) return;
    const Picos host = real_now() - real_origin_;
    if (host <= last_now_) return;
    last_now_ = host;
    lag_ = 0;
    for (Device* d : clocked_) d->advance(host);
    // Nothing plays while the program waits for a key: the sound of the wait is skipped, not
    // made up in one burst after it.
    audio_frames_ = uint64_t((__int128)host * kAudioRate / kPicosPerSecond);
    schedule_changed();
}

void Machine::pause(bool on) {
    if (on == paused_) return;
    paused_ = on;
    if (on) paused_at_ = real_now();
    else real_origin_ += real_now() - paused_at_;
}

void Machine::claim(uint16_t first, uint16_t last, Device* device) {
    for (uint32_t p = first; p <= last; ++p) ports_[p] = device;
}

void Machine::add_device(std::unique_ptr<Device> device) {
    Device* d = device.get();
    devices_.push_back(std::move(device));
    clocked_.push_back(d);
    if (d->has_audio()) audio_devices_.push_back(d);
    schedule_changed();
}

void Machine::process_events() {
    const Picos t = now();
    for (Device* d : clocked_) d->advance(t);
    Picos next = kNever;
    for (Device* d : clocked_) {
        const Picos e = d->next_event(t);
        if (e > t) next = std::min(next, e);  // what is due now was just handled by advance()
    }
    next_event_ = next;
}

void Machine::deliver_interrupt() {
    for (;;) {
        const int irq = pic_->pending();
        if (irq < 0) return;
        pic_->acknowledge(irq);
        const Routine routine = vectors_[8 + irq];
        // The routine runs to its end with interrupts off, as after INT; IRET restores the flag.
        interrupt_flag_ = false;
        if (routine) routine();
        interrupt_flag_ = true;
    }
}

// One event at a time, and only once the program has had a look at the last one (a port read
// or a pass of its wait loop): a program that polls a short pulse sees it even when it runs
// late against the host.
bool Machine::safe_point() {
    // What nearly every port access finds: nothing reprogrammed, nothing due, no request.
    if (!schedule_dirty_ && (unobserved_ || host_time() - lag_ < next_event_) &&
        !(interrupt_flag_ && pic_->pending() >= 0))
        return false;
    return settle();
}

[[gnu::noinline]] bool Machine::settle() {
    bool processed = false;
    if (schedule_dirty_) {  // a device was reprogrammed: ask again what comes next
        schedule_dirty_ = false;
        process_events();
    }
    if (!unobserved_ && host_time() - lag_ >= next_event_) {
        if (config_.clock == ClockMode::Real) {
            if (next_event_ > last_now_) last_now_ = next_event_;
            lag_ = std::max<Picos>(0, real_now() - real_origin_ - last_now_);
        }
        process_events();
        unobserved_ = true;
        processed = true;
    }
    if (interrupt_flag_) deliver_interrupt();
    return processed;
}

void Machine::idle() {
    // Something just changed: the wait loop looks at it before the clock moves on.
    if (unobserved_) {
        unobserved_ = false;
        if (interrupt_flag_) deliver_interrupt();
        return;
    }
    // A wait lets a real-time clock catch up with the host again, up to the next event.
    lag_ = 0;
    if (safe_point()) return;
    const Picos next = next_event_;
    if (config_.clock == ClockMode::Virtual) {
        // Nothing will ever change: let a millisecond pass so waits stay bounded in steps.
        const Picos to = next == kNever ? virtual_now_ + kPicosPerSecond / 1000 : next;
        if (to > virtual_now_) virtual_now_ = to;
        sync_audio();
        host_.poll();
    } else {
        const Picos host = host_time();
        const Picos wait = std::min(next, host + kLongestSleep) - host;
        if (wait >= kShortestSleep) {
            if (config_.host_sleep) config_.host_sleep(wait);
            else std::this_thread::sleep_for(std::chrono::nanoseconds(wait / 1000));
        }
        sync_audio();
        const Picos after = host_time();
        if (after - last_poll_ >= kPollInterval) {
            last_poll_ = after;
            host_.poll();
        }
    }
    safe_point();
}

namespace {
// The other devices, out of the VGA's way: a sound card first makes its output up to now.
[[gnu::noinline]] uint8_t device_in8(Machine& machine, Device* d, uint16_t port) {
    if (!d) return 0xFF;
    if (d->has_audio()) machine.sync_audio();
    return d->in8(port);
}

[[gnu::noinline]] void device_out8(Machine& machine, Device* d, uint16_t port, uint8_t value) {
    if (!d) return;
    if (d->has_audio()) machine.sync_audio();
    d->out8(port, value);
    machine.schedule_changed();
}
}  // namespace

// The safe point of a port access comes after it: a read sees the state the last wait
// stopped at, and an end of interrupt lets a waiting request in right after the OUT.
// The VGA, which takes nearly all accesses, is called directly.
uint8_t Machine::in8(uint16_t port) {
    Device* d = ports_[port];
    const uint8_t value = d == vga_.get() ? vga_->in8(port) : device_in8(*this, d, port);
    unobserved_ = false;
    safe_point();
    return value;
}

void Machine::out8(uint16_t port, uint8_t value) {
    Device* d = ports_[port];
    if (d == vga_.get()) vga_->out8(port, value);
    else device_out8(*this, d, port, value);
    safe_point();
}

void Machine::sync_audio() {
    const uint64_t due = uint64_t(scaled<kAudioRate, kPicosPerSecond>(now()));
    if (due <= audio_frames_) return;
    const uint32_t count = uint32_t(std::min<uint64_t>(due - audio_frames_, 1u << 20));
    audio_mix_.assign(size_t(count) * 2, 0);
    for (Device* d : audio_devices_) d->render_audio(audio_mix_.data(), count, audio_frames_);
    audio_frames_ += count;
    if (!config_.collect_audio) return;
    const size_t base = audio_pending_.size();
    audio_pending_.resize(base + audio_mix_.size());
    for (size_t i = 0; i < audio_mix_.size(); ++i)
        audio_pending_[base + i] = int16_t(std::clamp(audio_mix_[i], -32768, 32767));
}

}  // namespace platform
