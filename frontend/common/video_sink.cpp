#include "frontend/common/video_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "frontend/common/progress_sink.h"

extern char** environ;

namespace host {

namespace {

// The pipes' numbers in ffmpeg: picture, sound, its progress report.
constexpr int kVideoPipe = 3, kAudioPipe = 4, kProgressPipe = 5;
// A pipe that holds several frames, so neither stream waits for the other.
constexpr int kPipeBytes = 1 << 20;
// At most about twenty frames of picture wait for ffmpeg, which asks for sound in packets of
// about seven frames.
constexpr size_t kMostWaiting = 4u << 20;
constexpr size_t kFrameBytes = 320 * 200 * 3;

std::string pipe_name(int fd) { return "pipe:" + std::to_string(fd); }

}  // namespace

std::string find_ffmpeg() {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string dirs = path;
    size_t start = 0;
    for (;;) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/ffmpeg";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

VideoSink::VideoSink(const std::string& ffmpeg, std::string path, VideoSetup setup,
                     ProgressSink* progress)
    : path_(std::move(path)), progress_(progress) {
    int fd = -1;
    temporary_ = temporary_beside(path_, fd);
    if (fd < 0) throw output_error("cannot write", path_, errno);
    ::close(fd);

    const std::string scale = std::to_string(setup.scale);
    // Pixels enlarged whole; the 320 x 200 picture is shown 4:3 as on the monitor (5:6 pixels).
    const std::string filters = "scale=iw*" + scale + ":ih*" + scale + ":flags=neighbor,setsar=5/6";
    std::vector<std::string> args = {
        ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-nostats", "-y",
        // Raw inputs say what they are: no probing ahead, which would wait for seconds of sound.
        "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64", "-f", "rawvideo",
        "-pix_fmt", "rgb24", "-s", "320x200",
        // 25.175 MHz / (800 x 449) frames a second.
        "-framerate", "25175000/359200", "-i", pipe_name(kVideoPipe), "-probesize", "32",
        "-analyzeduration", "0", "-thread_queue_size", "64", "-f", "s16le", "-ar",
        std::to_string(platform::Machine::kAudioRate), "-ac", "2", "-i", pipe_name(kAudioPipe),
        "-map", "0:v", "-map", "1:a", "-vf", filters, "-threads", "0"};
    if (setup.exact) {
        args.insert(args.end(),
                    {"-c:v", "libx264rgb", "-preset", "veryfast", "-qp", "0", "-pix_fmt", "rgb24"});
    } else {
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-tune", "animation",
                                 "-crf", "18", "-pix_fmt", "yuv420p"});
    }
    args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-progress",
                             pipe_name(kProgressPipe), temporary_});

    int video[2], audio[2], report[2];
    if (pipe2(video, O_CLOEXEC) != 0 || pipe2(audio, O_CLOEXEC) != 0 ||
        pipe2(report, O_CLOEXEC) != 0)
        throw output_error("cannot start ffmpeg for", path_, errno);
    // ffmpeg's ends move above the numbers they are given in ffmpeg, so no dup2 clobbers another.
    for (int* fd : {&video[0], &audio[0], &report[1]}) {
        const int high = fcntl(*fd, F_DUPFD_CLOEXEC, 10);
        ::close(*fd);
        *fd = high;
    }
    fcntl(video[1], F_SETPIPE_SZ, kPipeBytes);
    fcntl(audio[1], F_SETPIPE_SZ, kPipeBytes / 4);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, video[0], kVideoPipe);
    posix_spawn_file_actions_adddup2(&actions, audio[0], kAudioPipe);
    posix_spawn_file_actions_adddup2(&actions, report[1], kProgressPipe);
    // Its own process group: Ctrl-C at the terminal reaches only the recorder, which then lets
    // ffmpeg finish the video so far.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, ffmpeg.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(video[0]);
    ::close(audio[0]);
    ::close(report[1]);
    video_.fd = video[1];
    audio_.fd = audio[1];
    progress_fd_ = report[0];
    if (rc != 0) {
        abandon();
        throw output_error("cannot start ffmpeg for", path_, rc);
    }
    pid_ = pid;
    for (int fd : {video_.fd, audio_.fd, progress_fd_}) fcntl(fd, F_SETFL, O_NONBLOCK);
    video_.pending.reserve(kMostWaiting + 2 * kFrameBytes);
}

VideoSink::~VideoSink() { abandon(); }

void VideoSink::queue(Stream& stream, const void* data, size_t size) {
    if (stream.sent > stream.pending.size() / 2) {
        stream.pending.erase(stream.pending.begin(), stream.pending.begin() + long(stream.sent));
        stream.sent = 0;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    stream.pending.insert(stream.pending.end(), bytes, bytes + size);
}

void VideoSink::write_some(Stream& stream) {
    while (stream.waiting() > 0) {
        const ssize_t n = ::write(stream.fd, stream.pending.data() + stream.sent, stream.waiting());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0) {
            // ffmpeg is gone: its own message is on standard error.
            abandon();
            throw OutputError{"cannot write " + path_ + ": ffmpeg stopped"};
        }
        stream.sent += size_t(n);
    }
}

// ffmpeg reads its inputs in its own order and wants the sound some way ahead of the picture
// it is taking; the picture waits here rather than in a full pipe, so neither side blocks the
// other.
void VideoSink::pump(size_t most) {
    for (;;) {
        write_some(audio_);
        write_some(video_);
        read_progress(false);
        if (video_.waiting() <= most && (most > 0 || audio_.waiting() == 0)) return;
        pollfd fds[3] = {
            {video_.fd, POLLOUT, 0}, {audio_.fd, POLLOUT, 0}, {progress_fd_, POLLIN, 0}};
        if (video_.waiting() == 0) fds[0].fd = -1;
        if (audio_.waiting() == 0) fds[1].fd = -1;
        // Interrupted: a stop signal came; the recorder ends the run at this frame.
        if (::poll(fds, 3, -1) < 0 && errno == EINTR) return;
    }
}

void VideoSink::frame(const platform::Frame& frame, const std::vector<uint8_t>* rgb) {
    if (!started_) {
        // The video starts at the first picture; the sound from that instant on goes with it.
        started_ = true;
        first_sound_ = uint64_t((__int128)frame.time * platform::Machine::kAudioRate /
                                platform::kPicosPerSecond);
    }
    queue(video_, rgb->data(), rgb->size());
    pump(kMostWaiting);
}

void VideoSink::sound(const int16_t* samples, size_t count, uint64_t first) {
    if (!started_) return;
    const uint64_t frames = count / 2;
    if (first + frames <= first_sound_) return;
    const uint64_t skip = first < first_sound_ ? first_sound_ - first : 0;
    queue(audio_, samples + skip * 2, size_t(frames - skip) * 4);
}

// ffmpeg reports key=value lines; frame=N counts the pictures encoded.
void VideoSink::read_progress(bool wait) {
    if (progress_fd_ < 0) return;
    for (;;) {
        if (wait) {
            pollfd p{progress_fd_, POLLIN, 0};
            poll(&p, 1, -1);
        }
        char buffer[4096];
        const ssize_t n = ::read(progress_fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            ::close(progress_fd_);
            progress_fd_ = -1;
        }
        if (n <= 0) return;
        progress_text_.append(buffer, size_t(n));
        for (size_t end; (end = progress_text_.find('\n')) != std::string::npos;) {
            const std::string line = progress_text_.substr(0, end);
            progress_text_.erase(0, end + 1);
            if (line.rfind("frame=", 0) == 0 && progress_)
                progress_->encoded(std::strtoull(line.c_str() + 6, nullptr, 10));
        }
    }
}

void VideoSink::close_pipes() {
    for (Stream* stream : {&video_, &audio_}) {
        if (stream->fd >= 0) ::close(stream->fd);
        stream->fd = -1;
        stream->pending.clear();
        stream->sent = 0;
    }
}

int VideoSink::wait_for_ffmpeg() {
    close_pipes();
    while (progress_fd_ >= 0) read_progress(true);
    if (pid_ < 0) return -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void VideoSink::finish(bool) {
    pump(0);
    if (wait_for_ffmpeg() != 0) {
        abandon();
        throw OutputError{"cannot write " + path_ + ": ffmpeg failed"};
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int error_number = errno;
        abandon();
        throw output_error("cannot write", path_, error_number);
    }
    temporary_.clear();
}

void VideoSink::abandon() {
    if (pid_ >= 0) {
        close_pipes();
        kill(pid_, SIGTERM);
        wait_for_ffmpeg();
    }
    close_pipes();
    if (progress_fd_ >= 0) ::close(progress_fd_);
    progress_fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace host
