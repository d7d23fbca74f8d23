// unchained-mod: the show's sound engine on its own.
//   unchained-mod info FILE
//   unchained-mod render FILE -o OUT.wav [--device sb|gus] [--rate HZ] [--ticks N]
//   unchained-mod play FILE [--device sb|gus] [--rate HZ] [--ticks N]
//   unchained-mod trace FILE [--device sb|gus] [--ticks N]
#include <SDL.h>

#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/mod/engine.h"
#include "frontend/mod/wav_out.h"
#include "sound/module.h"
#include "sound/player.h"
#include "sound/sb.h"

namespace {

constexpr char kUsage[] =
    "usage: unchained-mod info FILE\n"
    "       unchained-mod render FILE -o OUT.wav [--device sb|gus] [--rate HZ] [--ticks N]\n"
    "       unchained-mod play FILE [--device sb|gus] [--rate HZ] [--ticks N]\n"
    "       unchained-mod trace FILE [--device sb|gus] [--ticks N]\n"
    "       unchained-mod --help\n"
    "Ticks are frames of the show (70.086 a second), 1 to 2520000 (ten hours); the default is\n"
    "one pass of the song: until it comes back to a song position it has played (at most an\n"
    "hour). play without --ticks plays until Ctrl-C.\n"
    "The Sound Blaster path mixes at the card's rate for HZ (3892 to 41000; default 21000 ->\n"
    "21276 Hz) and plays 4-channel modules only; the Gravis Ultrasound path plays 4, 6 and 8\n"
    "channels.\n"
    "A WAV that would pass 4 GiB is refused. Exit status: 0 done, 1 the module or the device\n"
    "refused, 64 a bad command line, 69 no audio device for play, 74 an output that could not\n"
    "be written, 128 + the signal when interrupted.\n";

// Counted at 70 frames a second. At the real 70.086, the 2520000 ticks last about 35956 seconds,
// some 44 short of ten hours.
constexpr uint64_t kMostTicks = 70ull * 60 * 60 * 10;  // ten hours of frames
constexpr uint64_t kPassCap = 70ull * 60 * 60;         // a song that never comes back stops here
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 64;
constexpr int kExitNoDevice = 69;
constexpr int kExitOutput = 74;

// Filled by parse, which takes every option with every command; out matters to render alone. For
// play, ticks of 0 means no limit, while main replaces it with a song length for render and trace.
struct Options {
    std::string command;
    std::string file;
    std::string out;
    modtool::Device device = modtool::Device::SoundBlaster;
    uint32_t rate = 21000;
    uint64_t ticks = 0;  // 0: one pass of the song
};

// Holds the number of the last stop signal, so nonzero serves as the flag that the loops test and
// the value gives the exit status. The type and volatile let a handler write it while a loop reads
// it.
volatile std::sig_atomic_t stop_signal = 0;

void on_stop_signal(int signal) { stop_signal = signal; }

// Ctrl-C, kill and a closed terminal end the work at the next frame; a file size limit makes
// the write fail instead of killing the program.
void catch_signals() {
    struct sigaction action {};
    // The flags stay zero, so the handler remains installed after the first signal; a second one
    // just overwrites stop_signal.
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

// Ctrl-C is SIGINT, number 2, and gives 130.
int interrupted_status() { return 128 + stop_signal; }

// Digits only: no sign, no spaces, nothing after them.
bool parse_count(const char* text, uint64_t& value) {
    // strtoull would skip leading spaces and accept a sign, even turning "-1" into a huge number,
    // so the first character is tested here.
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    // errno catches a number too large for 64 bits, and *end catches trailing text such as "12x".
    // Callers must not use value after a false return, as it may already have been written.
    return errno == 0 && *end == 0;
}

// The command and the file are taken by position, and options start at argv[3]. When an option is
// repeated, the last one wins. On false, error holds the reason and o may be partly filled.
bool parse(int argc, char** argv, Options& o, std::string& error) {
    if (argc < 3) {
        error = "missing command or file";
        return false;
    }
    o.command = argv[1];
    o.file = argv[2];
    if (o.command != "info" && o.command != "render" && o.command != "play" &&
        o.command != "trace") {
        error = "unknown command " + o.command;
        return false;
    }
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        uint64_t n = 0;
        // This one test covers the four options that take a value, so the branches below can read
        // argv[i + 1] freely. The value may look like an option: "-o --rate" names a file
        // "--rate".
        if ((a == "-o" || a == "--device" || a == "--rate" || a == "--ticks") && !has_value) {
            error = a + " needs a value";
            return false;
        }
        if (a == "-o") {
            o.out = argv[++i];
        } else if (a == "--device") {
            const std::string d = argv[++i];
            if (d == "sb") {
                o.device = modtool::Device::SoundBlaster;
            } else if (d == "gus") {
                o.device = modtool::Device::Gravis;
            } else {
                error = "--device takes sb or gus, not " + d;
                return false;
            }
        } else if (a == "--rate") {
            // The card's time constant must fit a byte, which rules out rates below 3892 Hz.
            if (!parse_count(argv[i + 1], n) || n > 41000 || dsp_card_rate(uint32_t(n)) == 0) {
                error = std::string("--rate takes 3892..41000 Hz, not ") + argv[i + 1];
                return false;
            }
            // n is at most 41000 by now, so the cast loses nothing.
            o.rate = uint32_t(n);
            ++i;
        } else if (a == "--ticks") {
            // Zero is refused because Options uses it to mean that --ticks was not given.
            if (!parse_count(argv[i + 1], n) || n == 0 || n > kMostTicks) {
                error = std::string("--ticks takes 1..") + std::to_string(kMostTicks) +
                        " (ten hours of frames), not " + argv[i + 1];
                return false;
            }
            o.ticks = n;
            ++i;
        } else {
            error = "bad option " + a;
            return false;
        }
    }
    // Tested after the loop, since -o may stand anywhere among the options.
    if (o.command == "render" && o.out.empty()) {
        error = "render needs -o OUT.wav";
        return false;
    }
    return true;
}

// Reports a failure on standard error with the file's name. song_ticks calls Engine::load directly
// instead, so that a bad module is not reported twice.
bool load(modtool::Engine& engine, const Options& o) {
    std::string error;
    if (engine.load(o.file, error)) return true;
    std::fprintf(stderr, "unchained-mod: %s: %s\n", o.file.c_str(), error.c_str());
    return false;
}

// Ticks of one pass of the song: those before the song first enters a song position it has
// already played (the song's end comes back to position 0). 0 when the module does not load.
uint64_t song_ticks(const Options& o) {
    // The song's course is the same on both paths; the card's needs no mixing.
    modtool::Engine probe(modtool::Device::Gravis, o.rate);
    std::string error;
    if (!probe.load(o.file, error)) return 0;
    // One flag for each value that entered_position can have after the mask below.
    bool played[256] = {};
    // Taken after the load, so what counts below is a change made by a tick.
    uint16_t entered = positions_entered;
    for (uint64_t t = 1; t <= kPassCap; ++t) {
        probe.tick_only();
        if (positions_entered == entered) continue;
        entered = positions_entered;
        bool& seen = played[entered_position & 0xFF];
        // The tick that enters a position again already belongs to the next pass. If that happens
        // at tick 5001, the pass is 5000 ticks long.
        if (seen) return t - 1;
        seen = true;
    }
    std::fprintf(stderr,
                 "unchained-mod: %s: the song does not come back to a position within an hour; "
                 "stopping there\n",
                 o.file.c_str());
    return kPassCap;
}

// Uses the Gravis path whatever --device says, because the Sound Blaster path would refuse modules
// of 6 or 8 channels. No tick is run: what is printed is the state that loading left in the
// globals.
int info(const Options& o) {
    modtool::Engine engine(modtool::Device::Gravis, o.rate);
    if (!load(engine, o)) return kExitRefused;
    const modtool::Signature sig = modtool::read_signature(o.file);
    // The temporary string behind c_str() lives until the end of this whole printf statement.
    std::printf("signature  %s\n",
                sig.known ? ("\"" + sig.text + "\"").c_str() : "none (15 samples)");
    std::printf("channels   %u\n", channel_count);
    std::printf("song       %u positions:", song_length);
    for (uint16_t i = 0; i < song_length; ++i) std::printf(" %u", order_list[i]);
    std::printf("\npatterns   %u\n", pattern_count);
    std::printf("samples    %u slots\n", sample_count);
    for (uint16_t i = 0; i < sample_count; ++i) {
        const SampleEntry& s = sample_table[i];
        // Empty slots are left out but still counted, so the numbers printed are slot numbers and
        // may have gaps.
        if (s.length == 0) continue;
        std::printf("  %2u  %5u bytes  volume %2u  finetune %2u", i + 1, s.length, s.default_volume,
                    s.finetune);
        if (s.looped) std::printf("  loop %u+%u", s.loop_start, s.loop_length);
        std::printf("\n");
    }
    return 0;
}

// Returns the status so that a caller can report and leave in one statement.
int output_failed(const std::string& error) {
    std::fprintf(stderr, "unchained-mod: %s\n", error.c_str());
    return kExitOutput;
}

// Works out the size of the WAV before opening it, so a request that is too long is refused
// without touching the output. ticks must be the real number of frames here; 0 would not mean a
// whole song.
int render(const Options& o, uint64_t ticks) {
    modtool::Engine engine(o.device, o.rate);
    if (!load(engine, o)) return kExitRefused;
    const bool sb = engine.device() == modtool::Device::SoundBlaster;
    const uint16_t bytes_per_sample = sb ? 1 : 2;
    const uint64_t data_bytes =
        engine.samples_after(ticks) * uint64_t(engine.output_channels()) * bytes_per_sample;
    // RIFF pads a chunk of odd length to an even one, which 8-bit mono can need, so one byte more
    // is counted.
    if (modtool::kWavHeaderBytes + data_bytes + 1 > modtool::kWavLimit) {
        std::fprintf(stderr,
                     "unchained-mod: %llu ticks make a WAV of more than 4 GiB; ask for fewer\n",
                     (unsigned long long)ticks);
        return kExitUsage;
    }
    modtool::WavOut wav;
    if (!wav.open(o.out, engine.output_rate(), uint16_t(engine.output_channels()),
                  uint16_t(bytes_per_sample * 8))) {
        return output_failed(wav.error());
    }
    // The card's 16-bit samples go out as they lie in memory, which WAV wants little-endian.
    static_assert(std::endian::native == std::endian::little);
    std::vector<uint8_t> u8;
    std::vector<int16_t> s16;
    uint64_t t = 0;
    // The signal is looked at between frames, so t is the number of whole frames written.
    for (; t < ticks && !stop_signal; ++t) {
        // Engine::frame appends; without clearing, each write would repeat all the sound before
        // it. The vectors keep their memory from frame to frame.
        u8.clear();
        s16.clear();
        engine.frame(u8, s16);
        const bool written =
            sb ? wav.write(u8.data(), u8.size()) : wav.write(s16.data(), s16.size() * 2);
        if (!written) return output_failed(wav.error());
    }
    // A stop before the first frame leaves nothing worth keeping, so the output is abandoned
    // rather than finished.
    if (stop_signal && t == 0) {
        wav.abandon();
        std::fprintf(stderr, "unchained-mod: interrupted before any sound; %s not written\n",
                     o.out.c_str());
        return interrupted_status();
    }
    // Interrupted: the sound so far is a whole WAV of its own.
    if (!wav.finish()) return output_failed(wav.error());
    // Looked at after finish, so the file is complete even though the status reports the
    // interruption.
    if (stop_signal) {
        std::fprintf(stderr, "unchained-mod: interrupted; %s holds the first %llu ticks\n",
                     o.out.c_str(), (unsigned long long)t);
        return interrupted_status();
    }
    return 0;
}

int trace(const Options& o, uint64_t ticks) {
    modtool::Engine engine(o.device, o.rate);
    if (!load(engine, o)) return kExitRefused;
    std::printf("# tick order_pos pattern row tick speed | per channel: pitch volume active\n");
    for (uint64_t t = 1; t <= ticks && !stop_signal; ++t) {
        // The tick runs before the line is printed, so each line shows the state that its tick
        // left behind.
        engine.tick_only();
        std::printf("%6llu %3u %3u %2u %2u %2u |", (unsigned long long)t, order_pos,
                    current_pattern, song_row, song_tick, song_speed);
        for (uint16_t c = 0; c < channel_count; ++c) {
            const ChannelState& ch = channel_state[c];
            std::printf(" %4u %2d %u", ch.pitch, ch.volume, ch.active);
        }
        // A failed write ends the loop early instead of running the remaining ticks for nothing.
        if (std::printf("\n") < 0) break;
    }
    // stdout may buffer its text, so an error can first show in this flush; ferror also remembers
    // one from an earlier printf.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        return output_failed(std::string("cannot write the trace: ") + std::strerror(errno));
    }
    return stop_signal ? interrupted_status() : 0;
}

// Pushes frames into SDL's queue from this loop rather than from an audio callback, so the engine
// and its globals are used on one thread. ticks of 0 plays until a signal.
int play(const Options& o, uint64_t ticks) {
    modtool::Engine engine(o.device, o.rate);
    if (!load(engine, o)) return kExitRefused;
    // The program's own handlers end the playing, not an SDL event nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "unchained-mod: no audio: %s\n", SDL_GetError());
        return kExitNoDevice;
    }
    SDL_AudioSpec want{}, have{};
    const bool sb = engine.device() == modtool::Device::SoundBlaster;
    want.freq = int(engine.output_rate());
    want.format = sb ? AUDIO_U8 : AUDIO_S16SYS;
    want.channels = uint8_t(engine.output_channels());
    want.samples = 1024;
    // The final 0 allows no changes to the format asked for: SDL converts for the hardware if
    // needed, and the engine's samples can be queued as they are.
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        std::fprintf(stderr, "unchained-mod: no audio device: %s\n", SDL_GetError());
        SDL_Quit();
        return kExitNoDevice;
    }
    // SDL opens a device paused, and nothing would leave the queue until this call.
    SDL_PauseAudioDevice(dev, 0);
    // A Sound Blaster sample is one byte; a Gravis one is two channels of two bytes. At 21276 Hz
    // on the Sound Blaster, the fifth of a second below is 4255 bytes.
    const uint32_t bytes_per_second = engine.output_rate() * (sb ? 1 : 4);
    std::vector<uint8_t> u8;
    std::vector<int16_t> s16;
    // Loops with the song (the player never ends) until the ticks are done or a signal comes.
    for (uint64_t t = 0; (ticks == 0 || t < ticks) && !stop_signal; ++t) {
        u8.clear();
        s16.clear();
        engine.frame(u8, s16);
        if (sb) {
            // SDL copies the bytes into its queue, so the vector can be cleared and refilled for
            // the next frame.
            SDL_QueueAudio(dev, u8.data(), uint32_t(u8.size()));
        } else {
            SDL_QueueAudio(dev, s16.data(), uint32_t(s16.size() * sizeof(int16_t)));
        }
        // Keep about a fifth of a second queued.
        while (SDL_GetQueuedAudioSize(dev) > bytes_per_second / 5 && !stop_signal) SDL_Delay(5);
    }
    while (SDL_GetQueuedAudioSize(dev) > 0 && !stop_signal) SDL_Delay(10);
    // Reached once the queue has run dry, or soon after a signal, in which case the sound still
    // queued is dropped.
    SDL_CloseAudioDevice(dev);
    SDL_Quit();
    return stop_signal ? interrupted_status() : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Help is looked for in all arguments before parsing, so it works without a command or file
    // and beside options that parse would refuse.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : kExitOutput;
        }
    }
    Options o;
    std::string error;
    if (!parse(argc, argv, o, error)) {
        std::fprintf(stderr, "unchained-mod: %s (unchained-mod --help shows the usage)\n",
                     error.c_str());
        return kExitUsage;
    }
    // Installed before any engine work. song_ticks does not look at stop_signal, so a signal that
    // arrives during it takes effect in the loop of the command that follows.
    catch_signals();
    if (o.command == "info") return info(o);
    uint64_t ticks = o.ticks;
    // play is left out because it takes 0 as no limit; for render and trace the song is first run
    // once without sound to find its length.
    if (ticks == 0 && o.command != "play") {
        ticks = song_ticks(o);
        // A module that does not load: the command itself says why.
        if (ticks == 0) ticks = 1;
    }
    if (o.command == "render") return render(o, ticks);
    if (o.command == "trace") return trace(o, ticks);
    return play(o, o.ticks);
}
