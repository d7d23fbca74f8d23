// The window host's own command line: its options and keys in one table, for --help and the
// manual alike; whatever is not the host's goes to the program unchanged.
#pragma once
#include <string>
#include <vector>

namespace host {

inline constexpr const char* kWindowVersion = "unchained 1.0";

enum class Scaling { Sharp, Integer, Nearest };
enum class DialogueWhere { Automatic, Terminal, Window };

struct WindowOptions {
    std::string answers;  // dialogue keys from --sound, answered in order
    bool fullscreen = false;
    int width = 640, height = 480;
    Scaling scaling = Scaling::Sharp;
    int scene = 1;
    DialogueWhere dialogue = DialogueWhere::Automatic;
    bool help = false;
    bool version = false;
    std::vector<std::string> program_arguments;
};

// False with the reason in error for an option of the host's that is misspelt.
bool parse_window_options(const std::vector<std::string>& arguments, WindowOptions& options,
                          std::string& error);

// The --help text: usage, the options and the keys of the window.
std::string window_usage();

}  // namespace host
