/*
 * Turns the command line into WindowOptions and builds the help text. Arguments are taken from
 * left to right in one pass: known options set their fields, and the others are collected for the
 * program itself. The first bad value ends the pass with a message in error, and the fields set up
 * to then stay set, so options are of use only after a true result. The help text comes from the
 * two tables, which the parser does not consult: a new option needs both an entry and a branch.
 */
#include "frontend/sdl/options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "frontend/common/sound_choice.h"

namespace host {

namespace {

struct Entry {
    const char* name;
    const char* text;
};

const Entry kOptions[] = {
    {"--sound CHOICE",
     "answer the sound dialogue: none | gus[:PORT] | sb[:PORT[:DMA[:RATE]]] |"
     " sb16[:PORT[:DMA[:RATE]]]; PORT in hex (220), RATE in Hz or kHz"},
    {"--fullscreen", "start in full screen"},
    {"--window WxH", "start with a window of W x H pixels (default 640x480)"},
    {"--scaling MODE",
     "sharp (default: whole pixels, then a smooth fit), integer (whole"
     " multiples, black borders) or nearest; all keep 4:3"},
    {"--scene N", "start at scene N (1..8), seen and heard as in the whole show"},
    {"--dialogue WHERE", "terminal or window; default: the terminal when standard input is one"},
    {"--help", "print this text and exit"},
    {"--version", "print the version and exit"},
};

const Entry kKeys[] = {
    {"Esc", "cut the show short: the final fade, then the end"},
    {"Pause", "pause and go on (the picture, the music and the clock)"},
    {"F8", "mute and unmute"},
    {"F9 / F10", "volume down / up"},
    {"F11, Alt+Enter", "full screen on and off"},
    {"F12",
     "screenshot into the current directory: unchained-NNNNN.png (320 x 200) and"
     " unchained-NNNNN-4x3.png (1600 x 1200), NNNNN the frame number"},
};

bool number(const std::string& s, int& value) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole string must be used up: "8" passes, while "8x", " 8" and "+8" do not, and neither
    // does a number too large for int. On "8x" value is already 8 although the result is false.
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

bool parse_window_options(const std::vector<std::string>& arguments, WindowOptions& options,
                          std::string& error) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Moves i on to the value, so the loop does not see it again as an option. The next
        // argument is taken whatever it looks like: in "--scene --help" the value is "--help",
        // which is then refused as a scene.
        const auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                error = a + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        std::string v;
        if (a == "--") {
            // The rest is appended unparsed, without the "--" itself and after the arguments
            // already collected: "a -- --help" passes on "a" and "--help", and help stays false.
            options.program_arguments.insert(options.program_arguments.end(),
                                             arguments.begin() + long(i) + 1, arguments.end());
            return true;
        } else if (a == "--help") {
            // Parsing goes on, so a bad option after --help still makes the whole call fail.
            options.help = true;
        } else if (a == "--version") {
            options.version = true;
        } else if (a == "--fullscreen") {
            options.fullscreen = true;
        } else if (a == "--sound") {
            if (!value(v) || !sound_choice_keys(v, options.answers, error)) return false;
        } else if (a == "--window") {
            if (!value(v)) return false;
            const size_t x = v.find('x');
            int w = 0, h = 0;
            // The test for a missing x comes first, as both substr calls need its position.
            // "640x480" splits at 3 into 640 and 480; in "640x480x2" the second part is "480x2",
            // which number refuses.
            if (x == std::string::npos || !number(v.substr(0, x), w) ||
                !number(v.substr(x + 1), h) || w < 320 || h < 200 || w > 16384 || h > 16384) {
                error = "--window " + v + ": give W x H as 640x480, at least 320x200";
                return false;
            }
            options.width = w;
            options.height = h;
        } else if (a == "--scaling") {
            if (!value(v)) return false;
            if (v == "sharp") options.scaling = Scaling::Sharp;
            else if (v == "integer") options.scaling = Scaling::Integer;
            else if (v == "nearest") options.scaling = Scaling::Nearest;
            else {
                error = "--scaling " + v + ": the modes are sharp, integer and nearest";
                return false;
            }
        } else if (a == "--scene") {
            if (!value(v)) return false;
            // The number goes straight into options.scene, so a refused value such as 9 is left
            // there.
            if (!number(v, options.scene) || options.scene < 1 || options.scene > 8) {
                error = "--scene " + v + ": the scenes are 1 to 8";
                return false;
            }
        } else if (a == "--dialogue") {
            if (!value(v)) return false;
            if (v == "terminal") options.dialogue = DialogueWhere::Terminal;
            else if (v == "window") options.dialogue = DialogueWhere::Window;
            else {
                error = "--dialogue " + v + ": the dialogue is in the terminal or the window";
                return false;
            }
        } else {
            // Not an error here: a form such as "--scene=3" matches no branch and is passed on
            // too.
            options.program_arguments.push_back(a);
        }
    }
    return true;
}

std::string window_usage() {
    std::string text =
        "usage: unchained [options]\nThe show in a window, in real time.\n\n"
        "Options:\n";
    // Each entry's text wrapped at 79 columns beside its name.
    const auto add = [&text](const Entry& e) {
        constexpr size_t kIndent = 20, kWidth = 79;
        std::string line = "  " + std::string(e.name);
        std::string_view words = e.text;
        while (!words.empty()) {
            // Pads the name to column 20, with at least one space after a longer name. On the
            // lines that follow, line is empty and this makes the indent.
            line.resize(std::max(line.size() + 1, kIndent), ' ');
            size_t cut = words.size();
            // 79 - 20 leaves 59 characters for text. The search starts at index 59, since a space
            // just there still lets 59 characters fit before it. A longer text in the tables needs
            // a space among its first 60 characters.
            if (kIndent + cut > kWidth) cut = words.rfind(' ', kWidth - kIndent);
            line += words.substr(0, cut);
            text += line + "\n";
            line.clear();
            // The extra 1 drops the space at the break; the last piece has none, hence the min.
            words.remove_prefix(std::min(words.size(), cut + 1));
        }
    };
    for (const Entry& e : kOptions) add(e);
    text += "\nKeys in the window:\n";
    for (const Entry& e : kKeys) add(e);
    text += "\nAny other argument goes to the program, which refuses it.\n";
    return text;
}

}  // namespace host
