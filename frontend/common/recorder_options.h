// What unchained-record is asked to do, from its command line.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace host {

struct RecorderOptions {
    std::vector<int> answers{'4'};
    std::multimap<uint64_t, uint8_t> keys;  // frame -> byte for the keyboard controller
    std::vector<std::string> arguments;     // handed to the program (which refuses them)
    uint32_t free_memory = 560'000;
    std::string program_path;  // empty: this executable
    std::string png_dir;
    std::set<uint64_t> png_frames;
    uint64_t png_every = 0;
    int scale = 1;
    std::string sheet;
    uint64_t sheet_every = 70;
    std::string wav;
    std::string video;
    bool video_exact = false;  // lossless RGB instead of the widely playable 4:2:0
    int video_scale = 2;
    std::string hashes;
    uint64_t max_frames = 30000;
    bool progress = true;
    bool echo_console = true;  // the program's console output to standard output
};

enum class OptionsOutcome { run, help, refused };

// Parses the command line into options; when refused, error says why.
OptionsOutcome parse_recorder_options(int argc, char** argv, RecorderOptions& options,
                                      std::string& error);
// The usage text, one line per option.
std::string recorder_usage();

}  // namespace host
