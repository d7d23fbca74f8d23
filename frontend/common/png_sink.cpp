/*
 * Saves chosen frames as separate PNG files: wants_rgb selects by number, and frame names,
 * optionally enlarges, writes and commits one file per picture it is given.
 */
#include "frontend/common/png_sink.h"

#include <cstdio>

#include "frontend/common/media.h"
#include "frontend/common/output_file.h"

namespace host {

PngSink::PngSink(std::string dir, std::set<uint64_t> frames, uint64_t every, int scale)
    : dir_(std::move(dir)), frames_(std::move(frames)), every_(every), scale_(scale) {
    make_directory(dir_);
}

// The set and the interval add up: frames {5} with every 100 selects 0, 5, 100, 200. An interval
// of 0 must skip the modulo, which would divide by zero.
bool PngSink::wants_rgb(uint64_t number) const {
    return frames_.count(number) || (every_ && number % every_ == 0);
}

void PngSink::frame(const platform::Frame& frame, const std::vector<uint8_t>* rgb) {
    if (!rgb) return;
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05llu.png", (unsigned long long)frame.number);
    OutputFile out;
    out.open(dir_.ends_with('/') ? dir_ + name : dir_ + '/' + name);
    if (scale_ > 1) {
        const auto big = scale_rgb(*rgb, 320, 200, scale_);
        write_png(out, big.data(), 320 * scale_, 200 * scale_);
    } else {
        write_png(out, rgb->data(), 320, 200);
    }
    out.commit();
}

}  // namespace host
