/*
 * Turns the command line into a RecorderOptions through one table, kOptions, which also supplies
 * the usage text. The parser looks up each argument, fetches a value if the entry names one, and
 * calls the entry's function to check and store it. Such a function returns false with the error
 * filled in, which ends the parsing as refused. Settings that depend on several options are
 * settled after the last argument.
 */
#include "frontend/common/recorder_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "frontend/common/sound_choice.h"

namespace host {

namespace {

// Esc held for about four frames, as a quick tap.
constexpr uint64_t kEscHoldFrames = 4;

// Stores a value only on success. An empty text would otherwise read as 0, and strtoull would
// accept "-1" and wrap it to the largest number.
bool parse_number(const std::string& text, uint64_t& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    // strtoull reports overflow through errno but does not clear it on success.
    errno = 0;
    // Base 0 reads the prefix: 0x1F is 31, and 010 is octal 8.
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // Anything left behind the digits, as in "12x", refuses the text.
    if (errno || *end) return false;
    value = v;
    return true;
}

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one, so the callers see
// and refuse them.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// A number in [low, high] or a refusal naming the option.
bool number_in(const std::string& name, const std::string& text, uint64_t low, uint64_t high,
               uint64_t& value, std::string& error) {
    // The number is stored before its range is tested, so after a refusal value may hold the
    // number out of range and must not be used.
    if (!parse_number(text, value) || value < low || value > high) {
        // A bound no run comes near is not worth printing.
        const std::string range =
            high >= UINT64_MAX - 16 ? "from " + std::to_string(low) + " up"
                                    : "from " + std::to_string(low) + " to " + std::to_string(high);
        error = name + " takes a whole number " + range + ", not " + text;
        return false;
    }
    return true;
}

// The upper bound of options without a real limit. It is also what makes number_in print "up"
// instead of a number, even with the few frames that --esc-at takes off.
constexpr uint64_t kAnyNumber = UINT64_MAX;

// One option: its name, the value it takes (empty: none), its help, and what it does.
struct Option {
    const char* name;
    const char* value;
    const char* help;
    // A plain function pointer, so the lambdas in the table cannot capture and must reach
    // everything through their parameters.
    bool (*apply)(const std::string& name, const std::string& value, RecorderOptions& o,
                  std::string& error);
};

// The order here is the order of the usage text. A new entry is both parsed and listed without
// further changes.
const Option kOptions[] = {
    {"--answers", "K1,K2,...", "dialogue keys in order (a character or esc; default 4)",
     [](const std::string& name, const std::string& v, RecorderOptions& o, std::string& error) {
         // Replaces the default and any earlier answers, so the last of --answers and --sound
         // wins.
         o.answers.clear();
         // "4,esc" becomes 52 and 27. A trailing comma leaves an empty part, which is refused as
         // not a key.
         for (const std::string& k : split(v, ',')) {
             if (k == "esc") o.answers.push_back(27);
             else if (k.size() == 1) o.answers.push_back(static_cast<unsigned char>(k[0]));
             else {
                 error = name + ": not a key: " + k;
                 return false;
             }
         }
         return true;
     }},
    {"--sound", "CHOICE", "answer the dialogue: none, gus, sb or sb16, spelled as for unchained",
     [](const std::string&, const std::string& v, RecorderOptions& o, std::string& error) {
         std::string keys;
         // The choice is translated into the dialogue's keys, one answer per character, replacing
         // what was there.
         if (!sound_choice_keys(v, keys, error)) return false;
         o.answers.assign(keys.begin(), keys.end());
         return true;
     }},
    {"--esc-at", "FRAME", "press and release Esc at that frame (repeatable)",
     [](const std::string& name, const std::string& v, RecorderOptions& o, std::string& error) {
         uint64_t frame = 0;
         // The bound leaves room for the release, so the addition below cannot overflow.
         if (!number_in(name, v, 0, kAnyNumber - kEscHoldFrames, frame, error)) return false;
         // Press and release are two bytes: --esc-at 100 sends 0x01 at frame 100 and 0x81 at frame
         // 104.
         o.keys.emplace(frame, 0x01);
         o.keys.emplace(frame + kEscHoldFrames, 0x81);
         return true;
     }},
    {"--key-at", "FRAME:CODE", "send a scan code byte at that frame (repeatable; hex with 0x)",
     [](const std::string& name, const std::string& v, RecorderOptions& o, std::string& error) {
         const auto parts = split(v, ':');
         uint64_t frame = 0, code = 0;
         // "70:0x1C" gives frame 70 and code 28. Codes above 255 are refused because the cast
         // below would cut them down.
         if (parts.size() != 2 || !parse_number(parts[0], frame) || !parse_number(parts[1], code) ||
             code > 255) {
             error = name + " wants FRAME:SCANCODE, got " + v;
             return false;
         }
         o.keys.emplace(frame, uint8_t(code));
         return true;
     }},
    {"--free-memory", "BYTES", "memory free for the program (default 560000)",
     [](const std::string& name, const std::string& v, RecorderOptions& o, std::string& error) {
         uint64_t n = 0;
         // The bound is the largest uint32_t, so the cast loses nothing.
         if (!number_in(name, v, 0, 0xFFFFFFFFu, n, error)) return false;
         o.free_memory = uint32_t(n);
         return true;
     }},
    {"--argument", "ARG", "hand an argument to the program (repeatable)",
     [](const std::string&, const std::string& v, RecorderOptions& o, std::string&) {
         o.arguments.push_back(v);
         return true;
     }},
    {"--png", "DIR", "write frames as DIR/frame-NNNNN.png (with --frames or --every)",
     [](const std::string&, const std::string& v, RecorderOptions& o, std::string&) {
         o.png_dir = v;
         return true;
     }},
    {"--frames", "N,M,...", "frames to write",
     [](const std::string& name, const std::string& v, RecorderOptions& o, std::string& error) {
         // Repeated --frames options add up, and the set drops duplicates.
         for (const std::string& f : split(v, ',')) {
             uint64_t n = 0;
             if (!number_in(name, f, 0, kAnyNumber, n, error)) return false;
             o.png_frames.insert(n);
         }
         return true;
     }},
    {"--every", "N", "every Nth frame",
     [](const std::string& name, const std::string& v, RecorderOptions& o, std::string& error) {
         // The smallest interval is 1, because 0 is the stored value for no interval at all.
         return number_in(name, v, 1, kAnyNumber, o.png_every, error);
     }},
    {"--scale", "N", "enlarge PNG frames N times (1 to 8)",
     [](const std::string& name, const std::string& v, RecorderOptions& o, std::string& error) {
         uint64_t n = 0;
         if (!number_in(name, v, 1, 8, n, error)) return false;
         o.scale = int(n);
         return true;
     }},
    {"--sheet", "FILE.png", "contact sheet of the whole run",
     [](const std::string&, const std::string& v, RecorderOptions& o, std::string&) {
         o.sheet = v;
         return true;
     }},
    {"--sheet-every", "N", "one thumbnail every N frames (default 70)",
     [](const std::string& name, const std::string& v, RecorderOptions& o, std::string& error) {
         // Zero must be refused: SheetSink takes the frame number modulo this value.
         return number_in(name, v, 1, kAnyNumber, o.sheet_every, error);
     }},
    {"--wav", "FILE", "the sound output",
     [](const std::string&, const std::string& v, RecorderOptions& o, std::string&) {
         o.wav = v;
         return true;
     }},
    {"--video", "FILE.mp4", "a video through ffmpeg (H.264 4:2:0, plays everywhere)",
     [](const std::string&, const std::string& v, RecorderOptions& o, std::string&) {
         o.video = v;
         return true;
     }},
    {"--video-exact", "", "the video in lossless RGB: every pixel's colour exact",
     [](const std::string&, const std::string&, RecorderOptions& o, std::string&) {
         o.video_exact = true;
         return true;
     }},
    {"--video-scale", "N", "enlarge the video's pixels N times (1 to 6, default 2)",
     [](const std::string& name, const std::string& v, RecorderOptions& o, std::string& error) {
         uint64_t n = 0;
         if (!number_in(name, v, 1, 6, n, error)) return false;
         o.video_scale = int(n);
         return true;
     }},
    {"--hashes", "FILE", "frame number, CRC-32 of the pixels and of the DAC per frame",
     [](const std::string&, const std::string& v, RecorderOptions& o, std::string&) {
         o.hashes = v;
         return true;
     }},
    {"--max-frames", "N", "stop a run that goes on longer (default 30000)",
     [](const std::string& name, const std::string& v, RecorderOptions& o, std::string& error) {
         return number_in(name, v, 1, kAnyNumber, o.max_frames, error);
     }},
    {"--quiet", "", "no progress bar",
     [](const std::string&, const std::string&, RecorderOptions& o, std::string&) {
         o.progress = false;
         return true;
     }},
};

}  // namespace

std::string recorder_usage() {
    std::string usage = "usage: unchained-record [options]\n";
    for (const Option& option : kOptions) {
        std::string left = std::string("  ") + option.name;
        if (*option.value) left += std::string(" ") + option.value;
        // Pads the left column to 26 characters, and keeps at least one space after a longer one:
        // "--png DIR" with its indent is 11 wide and gets 15 spaces.
        left.resize(std::max<size_t>(left.size() + 1, 26), ' ');
        usage += left + option.help + "\n";
    }
    usage += "  --help                  this text\n";
    return usage;
}

OptionsOutcome parse_recorder_options(int argc, char** argv, RecorderOptions& o,
                                      std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes effect when reached: a bad option before it is still refused, while later
        // arguments are not looked at.
        if (arg == "--help" || arg == "-h") return OptionsOutcome::help;
        const Option* option = nullptr;
        for (const Option& candidate : kOptions)
            if (arg == candidate.name) option = &candidate;
        if (!option) {
            error = "unknown option " + arg;
            return OptionsOutcome::refused;
        }
        std::string value;
        // An empty value text in the table marks a plain switch, which consumes no further
        // argument.
        if (*option->value) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return OptionsOutcome::refused;
            }
            // The next argument is taken whatever it looks like, so a value may begin with a dash.
            value = argv[++i];
        }
        if (!option->apply(arg, value, o, error)) return OptionsOutcome::refused;
    }
    // A directory alone means all frames. This waits until the loop is over so that the order of
    // --png, --frames and --every does not matter.
    if (!o.png_dir.empty() && o.png_frames.empty() && o.png_every == 0) o.png_every = 1;
    return OptionsOutcome::run;
}

}  // namespace host
