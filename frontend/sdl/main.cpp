// unchained: the show in a window, in real time. The dialogue runs in the terminal, or in the
// window in text mode when there is no terminal; the graphics mode shows in the window.
#include <SDL.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/demo.h"
#include "frontend/common/module_trailer.h"
#include "frontend/common/terminal.h"
#include "frontend/sdl/options.h"
#include "frontend/sdl/window_host.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
    host::WindowOptions options;
    std::string error;
    if (!host::parse_window_options(std::vector<std::string>(argv + 1, argv + argc), options,
                                    error)) {
        std::fprintf(stderr, "unchained: %s (see unchained --help)\n", error.c_str());
        return 64;
    }
    if (options.help) {
        std::fputs(host::window_usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", host::kWindowVersion);
        return 0;
    }
    // Ctrl-C in the terminal and kill end the program through the terminal's own handlers,
    // which put the terminal back first; SDL would only queue an event for them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const bool driver_asked = std::getenv("SDL_VIDEODRIVER") != nullptr;
    int video = 0;
    {
        const host::QuietStderr quiet;
        video = SDL_Init(SDL_INIT_VIDEO);
    }
    if (video != 0) {
        std::fprintf(stderr, "unchained: no display could be opened (%s)\n", SDL_GetError());
        return 1;
    }
    // SDL falls back to drivers that show nothing when no display answers: that is no display.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!driver_asked && (driver == "offscreen" || driver == "dummy")) {
        std::fprintf(stderr,
                     "unchained: no display could be opened (only SDL's %s driver "
                     "answered; set DISPLAY or WAYLAND_DISPLAY)\n",
                     driver.c_str());
        SDL_Quit();
        return 1;
    }
    // A strip or a copy can lose the music behind the program; the show then plays silent.
    std::error_code ignored;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
    if (const auto problem = module_trailer_problem(program)) {
        std::fprintf(stderr, "unchained: no music behind %s (%s); the show plays silent\n",
                     program.c_str(), problem->c_str());
    }
    // The machine sleeps to each retrace edge: a wake-up late by the default 50 us of slack
    // would often miss the 63.6 us retrace.
    prctl(PR_SET_TIMERSLACK, 5'000UL);
    host::Terminal terminal;
    const bool window_dialogue =
        options.dialogue == host::DialogueWhere::Window ||
        (options.dialogue == host::DialogueWhere::Automatic && !isatty(STDIN_FILENO));
    int status = 0;
    bool line_open = false;
    {
        host::WindowHost window(options, terminal);
        platform::MachineConfig config;
        config.clock = options.scene > 1 ? platform::ClockMode::Virtual : platform::ClockMode::Real;
        config.argument_count = int(options.program_arguments.size());
        platform::Machine machine(window, config);
        window.attach(machine);
        machine.make_current();
        if (window_dialogue && !window.open_text_window(error)) {
            terminal.restore();
            std::fprintf(stderr, "unchained: %s\n", error.c_str());
            return 1;
        }
        if (!window.open_audio(error))
            std::fprintf(stderr, "unchained: no audio device (%s): the show plays silent\n",
                         error.c_str());
        try {
            status = demo_main();
        } catch (const platform::ProgramExit& e) {
            status = e.status;
        }
        window.close();
        line_open = window.console_line_open();
    }
    terminal.restore();
    // The dialogue's last answer has no line break: the shell's prompt goes on a line of its own.
    if (line_open) std::fputs("\n", stdout);
    SDL_Quit();
    return status;
}
