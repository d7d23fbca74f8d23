// The stand-in PC: one Machine owns the clock, the port bus, conventional memory and the devices.
// The PC boundary (pc/pc.h) forwards every call to the current Machine.
#pragma once
#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Picos = int64_t;  // time since power-on in picoseconds
constexpr Picos kPicosPerSecond = 1'000'000'000'000;
constexpr Picos kNever = INT64_MAX;

enum class ClockMode { Virtual, Real };

class Machine;
class Vga;
class Pit;
class Pic;
class Keyboard;
class Memory;
class Dos;

// Anything on the bus. A device claims port ranges; the bus calls it for those ports only.
class Device {
public:
    virtual ~Device() = default;
    virtual uint8_t in8(uint16_t /*port*/) { return 0xFF; }
    virtual void out8(uint16_t /*port*/, uint8_t /*value*/) {}
    // The earliest moment after now at which something the program can observe of this
    // device changes (a status bit, an interrupt request). The idle step jumps there.
    virtual Picos next_event(Picos /*now*/) { return kNever; }
    // The clock has moved on to now: raise what fell due in between.
    virtual void advance(Picos /*now*/) {}
    // Sound: add this device's output for frames [first, first + count) at the machine's audio
    // rate to the stereo accumulator (left, right interleaved, 16-bit scale).
    virtual bool has_audio() const { return false; }
    virtual void render_audio(int32_t* /*stereo*/, uint32_t /*count*/, uint64_t /*first*/) {}
};

// A finished picture as the monitor shows it: composed at the end of each vertical retrace.
struct Frame {
    uint64_t number = 0;  // 0 = first vertical retrace after the graphics mode set
    Picos time = 0;
    bool blanked = false;                 // screen off: shown black, hashed as all colour 0
    std::array<uint8_t, 64000> pixels{};  // 320 x 200 colour indices
    std::array<uint8_t, 768> dac{};       // 6-bit components
};

// What a host gives the machine and takes from it.
class Host {
public:
    virtual ~Host() = default;
    virtual void console_write(std::string_view text);  // default: standard output, flushed
    virtual int read_key() = 0;                         // DOS key input; 27 at end of input
    virtual void video_mode_set(uint8_t /*mode*/) {}
    virtual void frame_composed(const Frame& /*frame*/) {}
    // False: the host does not look at this frame's pixels and DAC; the VGA skips composing them.
    virtual bool wants_frame(uint64_t /*number*/) { return true; }
    virtual void poll() {}  // called from idle steps; may press keys or end the program
};

// Thrown by dos_exit and by hosts that end the program; caught by the host around the main line.
struct ProgramExit {
    int status = 0;
};

struct MachineConfig {
    ClockMode clock = ClockMode::Virtual;
    uint32_t free_memory_bytes = 560'000;  // what a DOS 5 machine leaves a program of this size
    int argument_count = 0;
    std::string program_path;         // empty: this process's own executable
    std::time_t host_start_time = 0;  // 0: the host's current time (for the RTC)
    bool sound_cards = true;          // install the Sound Blaster and Gravis Ultrasound
    bool collect_audio = true;        // keep the sound output for a host to take
    // Real time: the host's clock and sleep (null: the steady clock and the thread's sleep).
    // Tests put a scripted clock here to play late wake-ups.
    Picos (*host_clock)() = nullptr;
    void (*host_sleep)(Picos duration) = nullptr;
};

class Machine {
public:
    static constexpr int kAudioRate = 44100;

    explicit Machine(Host& host, MachineConfig config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The machine the PC boundary talks to; inline, as every display memory access asks.
    static Machine* current() { return current_; }
    void make_current();

    const MachineConfig& config() const { return config_; }
    Host& host() { return host_; }

    // Clock.
    Picos now();
    // Real time from here on, the machine's present kept: a host that ran the start in virtual
    // time goes on at the same moment of the show.
    void switch_to_real_time();
    // After the program waited for the host (a console key): in real time the machine's clock
    // jumps to the host's present, so no time of the wait is made up afterwards.
    void follow_host();
    // A host's pause: in real time the clock stands still from pause(true) to pause(false).
    void pause(bool on);
    bool paused() const { return paused_; }
    void idle();        // one pass of a busy-wait
    bool safe_point();  // process a due event, deliver a due interrupt; true if an event was due

    // Interrupt flag and vectors.
    bool interrupts_enabled() const { return interrupt_flag_; }
    void set_interrupt_flag(bool on) { interrupt_flag_ = on; }
    using Routine = void (*)();
    Routine vector(uint8_t n) const { return vectors_[n]; }
    void set_vector(uint8_t n, Routine r) { vectors_[n] = r; }
    Routine default_vector(uint8_t n) const;

    // Port bus. Unclaimed ports read FFh.
    void claim(uint16_t first, uint16_t last, Device* device);
    void add_device(std::unique_ptr<Device> device);  // owned; claims ports itself
    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);

    // Sound output at kAudioRate, stereo, made up to the present moment.
    void sync_audio();
    std::vector<int16_t>& audio_pending() { return audio_pending_; }  // hosts drain it
    uint64_t audio_frames_made() const { return audio_frames_; }

    Vga& vga() { return *vga_; }
    Pit& pit() { return *pit_; }
    Pic& pic() { return *pic_; }
    Keyboard& keyboard() { return *keyboard_; }
    Memory& memory() { return *memory_; }
    Dos& dos() { return *dos_; }

    // Recomputes the next event after a device changed its schedule.
    void schedule_changed() { schedule_dirty_ = true; }

private:
    bool settle();  // the work of a safe point that has something to do
    void process_events();
    void deliver_interrupt();
    Picos real_now();
    Picos host_time();

    Host& host_;
    MachineConfig config_;
    Picos virtual_now_ = 0;
    Picos real_origin_ = 0;
    Picos last_now_ = 0;
    Picos lag_ = 0;  // real time: how far the machine runs behind the host since a late wake-up
    Picos next_event_ = 0;
    Picos last_poll_ = 0;
    Picos paused_at_ = 0;
    bool paused_ = false;
    bool interrupt_flag_ = false;
    bool schedule_dirty_ = true;
    bool unobserved_ = false;  // an event was processed that the program has not looked at yet
    std::array<Routine, 256> vectors_{};
    std::array<Device*, 65536> ports_{};
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<Device*> clocked_;
    std::vector<Device*> audio_devices_;
    std::vector<int16_t> audio_pending_;
    std::vector<int32_t> audio_mix_;
    uint64_t audio_frames_ = 0;
    std::unique_ptr<Vga> vga_;
    std::unique_ptr<Pit> pit_;
    std::unique_ptr<Pic> pic_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<Memory> memory_;
    std::unique_ptr<Dos> dos_;
    Machine* previous_current_ = nullptr;
    static inline Machine* current_ = nullptr;
};

// Installs the stand-in sound cards on a new machine (defined with the cards).
void install_sound_cards(Machine& machine);

}  // namespace platform
