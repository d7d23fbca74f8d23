/*
 * Turns each frame into one text line of its number and two checksums, held in memory until finish
 * writes them all and commits the output.
 */
#include "frontend/common/hash_sink.h"

#include <cstdio>

#include "frontend/common/media.h"

namespace host {

HashSink::HashSink(const std::string& path) { out_.open(path); }

void HashSink::frame(const platform::Frame& frame, const std::vector<uint8_t>*) {
    // compose() leaves a blanked frame all colour 0, which is how it hashes.
    char line[48];
    std::snprintf(line, sizeof line, "%llu %08x %08x", (unsigned long long)frame.number,
                  crc32(frame.pixels.data(), frame.pixels.size()),
                  crc32(frame.dac.data(), frame.dac.size()));
    lines_.emplace_back(line);
}

// The flag is ignored, so an interrupted run still commits the lines gathered so far.
void HashSink::finish(bool) {
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    out_.write(text.data(), text.size());
    out_.commit();
}

}  // namespace host
