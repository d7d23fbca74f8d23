/*
 * Redraws one status line on stderr from two counters: frame advances the recorded count, encoded
 * the encoder's count. Both lead to draw, which marks the line open so that finish knows to end it
 * with a newline.
 */
#include "frontend/common/progress_sink.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace host {

namespace {
constexpr int kBarWidth = 40;
constexpr uint64_t kFramesPerDraw = 35;  // twice a second of the show
}  // namespace

ProgressSink::ProgressSink(uint64_t total_frames) : total_(total_frames) {}

void ProgressSink::frame(const platform::Frame& frame, const std::vector<uint8_t>*) {
    recorded_ = frame.number + 1;
    if (frame.number % kFramesPerDraw == 0) draw();
}

void ProgressSink::encoded(uint64_t frames) {
    if (frames == encoded_) return;
    encoded_ = frames;
    draw();
}

// Recorded frames fill the bar with '-', encoded ones with '#'.
void ProgressSink::draw() {
    // A run longer than expected stretches the scale, so the bar cannot overflow.
    const uint64_t total = std::max(total_, recorded_);
    std::string bar(kBarWidth, ' ');
    if (total) {
        const size_t recorded =
            size_t(std::min<uint64_t>(recorded_ * kBarWidth / total, kBarWidth));
        // Capped at the recorded part: with total 700, recorded 350 and encoded 175, 20 cells are
        // filled and 10 of them turn to '#'.
        const size_t encoded = size_t(std::min<uint64_t>(encoded_ * kBarWidth / total, recorded));
        std::fill(bar.begin(), bar.begin() + long(recorded), '-');
        std::fill(bar.begin(), bar.begin() + long(encoded), '#');
    }
    if (total_)
        std::fprintf(stderr, "\r[%s] recorded %llu of %llu frames, encoded %llu ", bar.c_str(),
                     (unsigned long long)recorded_, (unsigned long long)total,
                     (unsigned long long)encoded_);
    else
        std::fprintf(stderr, "\rrecorded %llu frames, encoded %llu ", (unsigned long long)recorded_,
                     (unsigned long long)encoded_);
    std::fflush(stderr);
    open_ = true;
}

void ProgressSink::finish(bool) {
    // Without a drawn line, or on a second call, nothing is printed.
    if (!open_) return;
    draw();
    std::fputc('\n', stderr);
    open_ = false;
}

}  // namespace host
