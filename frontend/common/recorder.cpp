#include "frontend/common/recorder.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/demo.h"
#include "platform/keyboard.h"

extern char** environ;

namespace host {

const char kRecorderUsage[] =
    "usage: unchained-record [options]\n"
    "  --answers K1,K2,...     dialogue keys in order (a character or esc; default 4)\n"
    "  --esc-at FRAME          press and release Esc at that frame (repeatable)\n"
    "  --key-at FRAME:CODE     send a scan code byte at that frame (repeatable; hex with 0x)\n"
    "  --free-memory BYTES     memory free for the program (default 560000)\n"
    "  --argument ARG          hand an argument to the program (repeatable)\n"
    "  --png DIR               write frames as DIR/frame-NNNNN.png (with --frames or --every)\n"
    "  --frames N,M,...        frames to write\n"
    "  --every N               every Nth frame\n"
    "  --scale N               enlarge PNG frames N times\n"
    "  --sheet FILE.png        contact sheet of the whole run\n"
    "  --sheet-every N         one thumbnail every N frames (default 70)\n"
    "  --wav FILE              the sound output\n"
    "  --video FILE.mp4        a video through ffmpeg\n"
    "  --hashes FILE           frame number, CRC-32 of the pixels and of the DAC per frame\n"
    "  --max-frames N          stop a run that goes on longer (default 30000)\n"
    "  --quiet                 no progress bar\n";

namespace {

bool parse_number(const std::string& text, uint64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno || *end || text[0] == '-') return false;
    value = v;
    return true;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Esc held for about four frames, as a quick tap.
constexpr uint64_t kEscHoldFrames = 4;

std::string find_in_path(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    for (const std::string& dir : split(path, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

int run_process(const std::vector<std::string>& args, std::FILE** input = nullptr, int* pid_out = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (input) {
        if (pipe(fds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    }
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (input) {
        close(fds[0]);
        if (rc != 0) {
            close(fds[1]);
            return -1;
        }
        *input = fdopen(fds[1], "wb");
        *pid_out = pid;
        return 0;
    }
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool parse_recorder_options(int argc, char** argv, RecorderOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto number = [&](uint64_t& out) {
            std::string v;
            if (!value(v)) return false;
            if (!parse_number(v, out)) {
                error = arg + ": not a number: " + v;
                return false;
            }
            return true;
        };
        std::string v;
        uint64_t n = 0;
        if (arg == "--answers") {
            if (!value(v)) return false;
            o.answers.clear();
            for (const std::string& k : split(v, ',')) {
                if (k == "esc") o.answers.push_back(27);
                else if (k.size() == 1) o.answers.push_back(static_cast<unsigned char>(k[0]));
                else {
                    error = "--answers: not a key: " + k;
                    return false;
                }
            }
        } else if (arg == "--esc-at") {
            if (!number(n)) return false;
            o.keys.emplace(n, 0x01);
            o.keys.emplace(n + kEscHoldFrames, 0x81);
        } else if (arg == "--key-at") {
            if (!value(v)) return false;
            const auto parts = split(v, ':');
            uint64_t frame = 0, code = 0;
            if (parts.size() != 2 || !parse_number(parts[0], frame) || !parse_number(parts[1], code) ||
                code > 255) {
                error = "--key-at wants FRAME:SCANCODE, got " + v;
                return false;
            }
            o.keys.emplace(frame, uint8_t(code));
        } else if (arg == "--free-memory") {
            if (!number(n)) return false;
            o.free_memory = uint32_t(std::min<uint64_t>(n, 0xFFFFFFFFu));
        } else if (arg == "--argument") {
            if (!value(v)) return false;
            o.arguments.push_back(v);
        } else if (arg == "--png") {
            if (!value(o.png_dir)) return false;
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            for (const std::string& f : split(v, ',')) {
                if (!parse_number(f, n)) {
                    error = "--frames: not a frame number: " + f;
                    return false;
                }
                o.png_frames.insert(n);
            }
        } else if (arg == "--every") {
            if (!number(o.png_every)) return false;
        } else if (arg == "--scale") {
            if (!number(n) || n < 1 || n > 8) {
                if (error.empty()) error = "--scale takes 1 to 8";
                return false;
            }
            o.scale = int(n);
        } else if (arg == "--sheet") {
            if (!value(o.sheet)) return false;
        } else if (arg == "--sheet-every") {
            if (!number(o.sheet_every) || o.sheet_every == 0) {
                if (error.empty()) error = "--sheet-every takes a positive number";
                return false;
            }
        } else if (arg == "--wav") {
            if (!value(o.wav)) return false;
        } else if (arg == "--video") {
            if (!value(o.video)) return false;
        } else if (arg == "--hashes") {
            if (!value(o.hashes)) return false;
        } else if (arg == "--max-frames") {
            if (!number(o.max_frames)) return false;
        } else if (arg == "--quiet") {
            o.progress = false;
        } else if (arg == "--help" || arg == "-h") {
            error = "help";
            return false;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (!o.png_dir.empty() && o.png_frames.empty() && o.png_every == 0) o.png_every = 1;
    return true;
}

Recorder::Recorder(RecorderOptions options) : options_(std::move(options)) {
    platform::MachineConfig config;
    config.clock = platform::ClockMode::Virtual;
    config.free_memory_bytes = options_.free_memory;
    config.argument_count = int(options_.arguments.size());
    config.program_path = options_.program_path;
    config.host_start_time = 0;
    config.collect_audio = !options_.wav.empty() || !options_.video.empty();
    machine_ = std::make_unique<platform::Machine>(*this, config);
}

Recorder::~Recorder() {
    if (video_pipe_) {
        std::fclose(video_pipe_);
        waitpid(video_pid_, nullptr, 0);
    }
}

void Recorder::console_write(std::string_view text) {
    console_.append(text);
    Host::console_write(text);
}

int Recorder::read_key() {
    if (next_answer_ < options_.answers.size()) return options_.answers[next_answer_++];
    return 27;  // the answers ran out: as at the end of input, Esc
}

void Recorder::take_audio() {
    std::vector<int16_t>& pending = machine_->audio_pending();
    if (pending.empty()) return;
    wav_.write(pending.data(), pending.size());
    video_audio_.write(pending.data(), pending.size());
    pending.clear();
}

void Recorder::frame_composed(const platform::Frame& frame) {
    ++frames_;
    // compose() leaves a blanked frame all colour 0, which is how it hashes.
    const uint32_t pixel_crc = crc32(frame.pixels.data(), frame.pixels.size());
    const uint32_t dac_crc = crc32(frame.dac.data(), frame.dac.size());
    if (!options_.hashes.empty()) {
        char line[40];
        std::snprintf(line, sizeof line, "%llu %08x %08x", (unsigned long long)frame.number,
                      pixel_crc, dac_crc);
        hash_lines_.emplace_back(line);
    }
    const bool want_png = !options_.png_dir.empty() &&
                          (options_.png_frames.count(frame.number) ||
                           (options_.png_every && frame.number % options_.png_every == 0));
    const bool want_thumb = !options_.sheet.empty() && frame.number % options_.sheet_every == 0;
    if (want_png || want_thumb || video_pipe_) frame_rgb(frame, rgb_);
    if (want_png) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05llu.png", (unsigned long long)frame.number);
        const std::string path = options_.png_dir + name;
        if (options_.scale > 1) {
            const auto big = scale_rgb(rgb_, 320, 200, options_.scale);
            write_png(path, big.data(), 320 * options_.scale, 200 * options_.scale);
        } else {
            write_png(path, rgb_.data(), 320, 200);
        }
    }
    if (want_thumb) {
        std::vector<uint8_t> thumb(80 * 50 * 3);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 80; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < 4; ++dy)
                        for (int dx = 0; dx < 4; ++dx)
                            sum += rgb_[(size_t(y * 4 + dy) * 320 + size_t(x * 4 + dx)) * 3 + size_t(c)];
                    thumb[(size_t(y) * 80 + size_t(x)) * 3 + size_t(c)] = uint8_t(sum / 16);
                }
        thumbnails_.push_back(std::move(thumb));
    }
    if (video_pipe_) std::fwrite(rgb_.data(), 1, rgb_.size(), video_pipe_);
    take_audio();
    if (options_.progress && !options_.video.empty() && frame.number % 70 == 0) {
        const int done = int(std::min<uint64_t>(frame.number * 40 / 8900, 40));
        std::fprintf(stderr, "\r[%-40s] frame %llu", std::string(size_t(done), '#').c_str(),
                     (unsigned long long)frame.number);
        std::fflush(stderr);
    }
    auto [first, last] = options_.keys.equal_range(frame.number);
    for (auto it = first; it != last; ++it) machine_->keyboard().send(it->second);
    if (frames_ >= options_.max_frames) {
        std::fprintf(stderr, "unchained-record: stopped after %llu frames\n",
                     (unsigned long long)frames_);
        throw platform::ProgramExit{2};
    }
}

bool Recorder::start_video() {
    const std::string ffmpeg = find_in_path("ffmpeg");
    if (ffmpeg.empty()) {
        std::fprintf(stderr, "unchained-record: ffmpeg is not installed; no video written\n");
        return false;
    }
    char temp[] = "/tmp/unchained-video-XXXXXX";
    if (!mkdtemp(temp)) return false;
    video_temp_ = std::string(temp) + "/video.mkv";
    audio_temp_ = std::string(temp) + "/audio.wav";
    // 25.175 MHz / (800 x 449) frames a second.
    if (run_process({ffmpeg, "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "320x200",
                     "-framerate", "25175000/359200", "-i", "-", "-c:v", "ffv1", video_temp_},
                    &video_pipe_, &video_pid_) != 0) {
        video_pipe_ = nullptr;
        return false;
    }
    video_audio_.open(audio_temp_, platform::Machine::kAudioRate, 2);
    return true;
}

void Recorder::finish_video() {
    if (!video_pipe_) return;
    std::fclose(video_pipe_);
    video_pipe_ = nullptr;
    waitpid(video_pid_, nullptr, 0);
    video_audio_.close();
    const std::string ffmpeg = find_in_path("ffmpeg");
    // Doubled rows and a 4:3 picture, as the monitor shows it.
    const int rc = run_process({ffmpeg, "-y", "-i", video_temp_, "-i", audio_temp_, "-vf",
                                "scale=960:720:flags=neighbor", "-c:v", "libx264", "-pix_fmt",
                                "yuv420p", "-crf", "18", "-c:a", "aac", "-b:a", "192k", "-shortest",
                                options_.video});
    if (rc != 0) std::fprintf(stderr, "unchained-record: ffmpeg could not write %s\n", options_.video.c_str());
    std::remove(video_temp_.c_str());
    std::remove(audio_temp_.c_str());
    rmdir(video_temp_.substr(0, video_temp_.rfind('/')).c_str());
    if (options_.progress) std::fprintf(stderr, "\n");
}

void Recorder::write_sheet() {
    if (options_.sheet.empty() || thumbnails_.empty()) return;
    const int columns = 16;
    const int rows = int((thumbnails_.size() + columns - 1) / columns);
    const int width = columns * 82, height = rows * 52;
    std::vector<uint8_t> sheet(size_t(width) * size_t(height) * 3, 24);
    for (size_t i = 0; i < thumbnails_.size(); ++i) {
        const int ox = int(i % columns) * 82 + 1, oy = int(i / columns) * 52 + 1;
        for (int y = 0; y < 50; ++y)
            std::memcpy(&sheet[(size_t(oy + y) * size_t(width) + size_t(ox)) * 3],
                        &thumbnails_[i][size_t(y) * 80 * 3], 80 * 3);
    }
    write_png(options_.sheet, sheet.data(), width, height);
}

int Recorder::run() {
    machine_->make_current();
    if (!options_.wav.empty() && !wav_.open(options_.wav, platform::Machine::kAudioRate, 2))
        std::fprintf(stderr, "unchained-record: cannot write %s\n", options_.wav.c_str());
    if (!options_.png_dir.empty()) mkdir(options_.png_dir.c_str(), 0777);
    if (!options_.video.empty()) start_video();
    int status = 0;
    try {
        status = demo_main();
    } catch (const platform::ProgramExit& e) {
        status = e.status;
    }
    machine_->sync_audio();
    take_audio();
    wav_.close();
    finish_video();
    write_sheet();
    if (!options_.hashes.empty()) {
        if (std::FILE* f = std::fopen(options_.hashes.c_str(), "w")) {
            for (const std::string& line : hash_lines_) std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
    return status;
}

}  // namespace host
