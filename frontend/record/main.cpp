// unchained-record: the show on the headless host in virtual time.
#include <cstdio>

#include "frontend/common/recorder.h"

int main(int argc, char** argv) {
    host::RecorderOptions options;
    std::string error;
    if (!host::parse_recorder_options(argc, argv, options, error)) {
        if (error != "help") std::fprintf(stderr, "unchained-record: %s\n", error.c_str());
        std::fputs(host::kRecorderUsage, error == "help" ? stdout : stderr);
        return error == "help" ? 0 : 64;
    }
    host::Recorder recorder(std::move(options));
    return recorder.run();
}
