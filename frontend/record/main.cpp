// unchained-record: the show on the headless host in virtual time.
#include <unistd.h>

#include <cstdio>

#include "frontend/common/recorder.h"

int main(int argc, char** argv) {
    host::RecorderOptions options;
    std::string error;
    switch (host::parse_recorder_options(argc, argv, options, error)) {
    case host::OptionsOutcome::help: std::fputs(host::recorder_usage().c_str(), stdout); return 0;
    case host::OptionsOutcome::refused:
        std::fprintf(stderr, "unchained-record: %s (unchained-record --help shows the usage)\n",
                     error.c_str());
        return 64;
    case host::OptionsOutcome::run: break;
    }
    host::Recorder recorder(std::move(options));
    const int status = recorder.run();
    // The dialogue's last answer has no line break: on a terminal the shell's prompt goes on a
    // line of its own.
    const std::string& console = recorder.console();
    if (isatty(STDOUT_FILENO) && !console.empty() && console.back() != '\n')
        std::fputc('\n', stdout);
    return status;
}
