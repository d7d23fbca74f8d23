// unchained-record: the show on the headless host in virtual time.
#include <cstdio>

#include "frontend/common/recorder.h"

int main(int argc, char** argv) {
    host::RecorderOptions options;
    std::string error;
    switch (host::parse_recorder_options(argc, argv, options, error)) {
    case host::OptionsOutcome::help: std::fputs(host::recorder_usage().c_str(), stdout); return 0;
    case host::OptionsOutcome::refused:
        std::fprintf(stderr, "unchained-record: %s\n%s", error.c_str(),
                     host::recorder_usage().c_str());
        return 64;
    case host::OptionsOutcome::run: break;
    }
    host::Recorder recorder(std::move(options));
    return recorder.run();
}
