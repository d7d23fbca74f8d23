// unchained-mod: the show's sound engine on its own.
//   unchained-mod info FILE
//   unchained-mod render FILE -o OUT.wav [--device sb|gus] [--rate HZ] [--ticks N]
//   unchained-mod play FILE [--device sb|gus] [--rate HZ] [--ticks N]
//   unchained-mod trace FILE [--device sb|gus] [--ticks N]
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/common/media.h"
#include "frontend/mod/engine.h"
#include "sound/module.h"
#include "sound/player.h"

namespace {

constexpr char kUsage[] =
    "usage: unchained-mod info FILE\n"
    "       unchained-mod render FILE -o OUT.wav [--device sb|gus] [--rate HZ] [--ticks N]\n"
    "       unchained-mod play FILE [--device sb|gus] [--rate HZ] [--ticks N]\n"
    "       unchained-mod trace FILE [--device sb|gus] [--ticks N]\n"
    "Ticks are frames of the show (70.086 a second); the default is one pass of the song.\n"
    "The Sound Blaster path mixes at the card's rate for HZ (default 21000 -> 21276 Hz) and\n"
    "plays 4-channel modules only; the Gravis Ultrasound path plays 4, 6 and 8 channels.\n";

struct Options {
    std::string command;
    std::string file;
    std::string out;
    modtool::Device device = modtool::Device::SoundBlaster;
    uint32_t rate = 21000;
    uint64_t ticks = 0;  // 0: one pass of the song
};

bool parse_number(const char* text, uint64_t& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end != text && *end == 0;
}

bool parse(int argc, char** argv, Options& o, std::string& error) {
    if (argc < 3) {
        error = "missing command or file";
        return false;
    }
    o.command = argv[1];
    o.file = argv[2];
    if (o.command != "info" && o.command != "render" && o.command != "play" && o.command != "trace") {
        error = "unknown command " + o.command;
        return false;
    }
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        uint64_t n = 0;
        if (a == "-o" && has_value) {
            o.out = argv[++i];
        } else if (a == "--device" && has_value) {
            const std::string d = argv[++i];
            if (d == "sb") {
                o.device = modtool::Device::SoundBlaster;
            } else if (d == "gus") {
                o.device = modtool::Device::Gravis;
            } else {
                error = "device must be sb or gus";
                return false;
            }
        } else if (a == "--rate" && has_value && parse_number(argv[i + 1], n) && n > 0 && n <= 41000) {
            o.rate = uint32_t(n);
            ++i;
        } else if (a == "--ticks" && has_value && parse_number(argv[i + 1], n) && n > 0) {
            o.ticks = n;
            ++i;
        } else {
            error = "bad option " + a;
            return false;
        }
    }
    if (o.command == "render" && o.out.empty()) {
        error = "render needs -o OUT.wav";
        return false;
    }
    return true;
}

// Ticks of one pass through the song: the player's own counters tell when position 0 comes back.
uint64_t song_ticks(const Options& o) {
    modtool::Engine probe(o.device, o.rate);
    std::string error;
    if (!probe.load(o.file, error)) return 0;
    constexpr uint64_t kLimit = 70ull * 60 * 60;  // an hour: songs that loop back early stop here
    uint16_t last_pos = 0, last_row = 0;
    for (uint64_t t = 1; t <= kLimit; ++t) {
        probe.tick_only();
        const bool restarted = order_pos == 0 && row == 0 && tick == 0 && (last_pos != 0 || last_row != 0);
        if (t > 1 && restarted) return t - 1;
        last_pos = order_pos;
        last_row = row;
    }
    return kLimit;
}

int info(const Options& o) {
    modtool::Engine engine(modtool::Device::Gravis, o.rate);
    std::string error;
    const modtool::Signature sig = modtool::read_signature(o.file);
    if (!engine.load(o.file, error)) {
        std::fprintf(stderr, "unchained-mod: %s: %s\n", o.file.c_str(), error.c_str());
        return 1;
    }
    std::printf("signature  %s\n", sig.known ? ("\"" + sig.text + "\"").c_str() : "none (15 samples)");
    std::printf("channels   %u\n", channel_count);
    std::printf("song       %u positions:", song_length);
    for (uint16_t i = 0; i < song_length; ++i) std::printf(" %u", order_list[i]);
    std::printf("\npatterns   %u\n", pattern_count);
    std::printf("samples    %u slots\n", sample_count);
    for (uint16_t i = 0; i < sample_count; ++i) {
        const SampleEntry& s = sample_table[i];
        if (s.length == 0) continue;
        std::printf("  %2u  %5u bytes  volume %2u  finetune %2u", i + 1, s.length, s.default_volume, s.finetune);
        if (s.looped) std::printf("  loop %u+%u", s.loop_start, s.loop_length);
        std::printf("\n");
    }
    return 0;
}

bool write_u8_wav(const std::string& path, const std::vector<uint8_t>& data, uint32_t rate) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto put32 = [&](uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto put16 = [&](uint16_t v) {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    const uint32_t bytes = uint32_t(data.size());
    std::fwrite("RIFF", 1, 4, f);
    put32(36 + bytes + (bytes & 1));
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate);
    put16(1);
    put16(8);
    std::fwrite("data", 1, 4, f);
    put32(bytes);
    std::fwrite(data.data(), 1, data.size(), f);
    if (bytes & 1) std::fputc(0, f);
    return std::fclose(f) == 0;
}

int render(const Options& o, uint64_t ticks) {
    modtool::Engine engine(o.device, o.rate);
    std::string error;
    if (!engine.load(o.file, error)) {
        std::fprintf(stderr, "unchained-mod: %s: %s\n", o.file.c_str(), error.c_str());
        return 1;
    }
    engine.start();
    std::vector<uint8_t> u8;
    std::vector<int16_t> s16;
    const uint64_t samples = ticks * engine.output_rate() * modtool::kDotsPerFrame / modtool::kDotClock + 2;
    if (engine.device() == modtool::Device::SoundBlaster) {
        u8.reserve(samples);
    } else {
        s16.reserve(samples * 2);
    }
    for (uint64_t t = 0; t < ticks; ++t) engine.frame(u8, s16);
    bool ok = false;
    if (engine.device() == modtool::Device::SoundBlaster) {
        ok = write_u8_wav(o.out, u8, engine.output_rate());
    } else {
        host::WavWriter wav;
        ok = wav.open(o.out, int(engine.output_rate()), 2);
        if (ok) wav.write(s16.data(), s16.size());
        ok = wav.close() && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "unchained-mod: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}

int trace(const Options& o, uint64_t ticks) {
    modtool::Engine engine(o.device, o.rate);
    std::string error;
    if (!engine.load(o.file, error)) {
        std::fprintf(stderr, "unchained-mod: %s: %s\n", o.file.c_str(), error.c_str());
        return 1;
    }
    std::printf("# tick order_pos pattern row tick speed | per channel: pitch volume active\n");
    for (uint64_t t = 1; t <= ticks; ++t) {
        engine.tick_only();
        std::printf("%6llu %3u %3u %2u %2u %2u |", (unsigned long long)t, order_pos, current_pattern,
                    row, tick, speed);
        for (uint16_t c = 0; c < channel_count; ++c) {
            const ChannelState& ch = channel_state[c];
            std::printf(" %4u %2d %u", ch.pitch, ch.volume, ch.active);
        }
        std::printf("\n");
    }
    return 0;
}

volatile std::sig_atomic_t interrupted = 0;

int play(const Options& o, uint64_t ticks) {
    modtool::Engine engine(o.device, o.rate);
    std::string error;
    if (!engine.load(o.file, error)) {
        std::fprintf(stderr, "unchained-mod: %s: %s\n", o.file.c_str(), error.c_str());
        return 1;
    }
    engine.start();
    // Ctrl-C and kill end the playing here, not as an SDL event nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "unchained-mod: %s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioSpec want{}, have{};
    const bool sb = engine.device() == modtool::Device::SoundBlaster;
    want.freq = int(engine.output_rate());
    want.format = sb ? AUDIO_U8 : AUDIO_S16SYS;
    want.channels = uint8_t(engine.output_channels());
    want.samples = 1024;
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        std::fprintf(stderr, "unchained-mod: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    std::signal(SIGINT, [](int) { interrupted = 1; });
    std::signal(SIGTERM, [](int) { interrupted = 1; });
    SDL_PauseAudioDevice(dev, 0);
    const uint32_t bytes_per_second = engine.output_rate() * (sb ? 1 : 4);
    std::vector<uint8_t> u8;
    std::vector<int16_t> s16;
    // Loops with the song (the player never ends) until the ticks are done or Ctrl-C.
    for (uint64_t t = 0; (ticks == 0 || t < ticks) && !interrupted; ++t) {
        u8.clear();
        s16.clear();
        engine.frame(u8, s16);
        if (sb) {
            SDL_QueueAudio(dev, u8.data(), uint32_t(u8.size()));
        } else {
            SDL_QueueAudio(dev, s16.data(), uint32_t(s16.size() * sizeof(int16_t)));
        }
        // Keep about a fifth of a second queued.
        while (SDL_GetQueuedAudioSize(dev) > bytes_per_second / 5 && !interrupted) SDL_Delay(5);
    }
    while (SDL_GetQueuedAudioSize(dev) > 0 && !interrupted) SDL_Delay(10);
    SDL_CloseAudioDevice(dev);
    SDL_Quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!parse(argc, argv, o, error)) {
        std::fprintf(stderr, "unchained-mod: %s\n%s", error.c_str(), kUsage);
        return 64;
    }
    if (o.command == "info") return info(o);
    uint64_t ticks = o.ticks;
    if (ticks == 0 && o.command != "play") {
        ticks = song_ticks(o);
        if (ticks == 0) {
            // Let the command itself report why the module does not load.
            ticks = 1;
        }
    }
    if (o.command == "render") return render(o, ticks);
    if (o.command == "trace") return trace(o, ticks);
    return play(o, o.ticks);
}
