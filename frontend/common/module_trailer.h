// The music travels behind the executable; a strip or a copy can lose it. The hosts check it
// before the show and say in one line why it would play silent.
#pragma once
#include <optional>
#include <string>

#include "sound/module.h"

// The loader's reason as one line of text, without the file's name.
std::string describe_load_fault(const LoadReport& report);

// Why the module at the executable's length - 80,264 cannot be loaded, or nothing when it can.
// Runs the program's loader on a stand-in PC of its own and leaves no module loaded.
std::optional<std::string> module_trailer_problem(const std::string& executable);
