/*
 * Tells whether the module in the last 80,264 bytes of an executable can be loaded, by running the
 * program's own loader on it. module_trailer_problem works out the offset from the file size, sets
 * up a temporary machine without sound cards, and passes the loader's report to
 * describe_load_fault if the load fails.
 */
#include "frontend/common/module_trailer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/machine.h"
#include "sound/sound.h"

namespace {

constexpr uint64_t kModuleBytes = 80'264;

// Answers a key read at once and drops console text, so the check neither waits for a person nor
// prints.
struct QuietHost : platform::Host {
    int read_key() override { return 27; }
    void console_write(std::string_view) override {}
};

}  // namespace

std::string describe_load_fault(const LoadReport& report) {
    switch (report.fault) {
    case LoadFault::none: return "loads";
    case LoadFault::cannot_open:
        return std::string("cannot open: ") + std::strerror(report.system_error);
    case LoadFault::not_seekable: return "not seekable (a pipe or a terminal is no module file)";
    case LoadFault::truncated:
        return "truncated at byte " + std::to_string(report.at_byte) + " of " +
               std::to_string(report.expected) + " expected";
    case LoadFault::sample_too_long:
        return "sample " + std::to_string(report.sample) + " is longer than 65534 bytes";
    case LoadFault::order_entry_255: return "an order entry is 255";
    case LoadFault::song_length_zero: return "the song length is 0";
    case LoadFault::implausible:
        return std::string("no known signature and not a 15-sample module: ") + report.what;
    case LoadFault::out_of_memory: return "not enough memory for the module";
    }
    return "refused";
}

std::optional<std::string> module_trailer_problem(const std::string& executable) {
    struct stat info {};
    if (stat(executable.c_str(), &info) != 0)
        return "cannot open: " + std::string(std::strerror(errno));
    const uint64_t length = uint64_t(info.st_size);
    // Must come before the subtraction below, which is unsigned and would wrap to a huge offset
    // for a short file.
    if (length < kModuleBytes) {
        return "the file is " + std::to_string(length) + " bytes, shorter than the " +
               std::to_string(kModuleBytes) + "-byte module behind it";
    }
    const uint64_t offset = length - kModuleBytes;
    if (offset > UINT32_MAX) return "the module lies beyond the 4 GiB a 32-bit offset reaches";

    QuietHost host;
    platform::MachineConfig config;
    config.sound_cards = false;
    config.collect_audio = false;
    platform::Machine machine(host, config);
    machine.make_current();
    const uint16_t device = device_code;
    device_code = kDeviceSoundBlaster;  // the main-memory path reads every byte of the module
    const bool loaded = load_module(executable.c_str(), uint32_t(offset)) == 1;
    // Copied before forget_module, so the text describes this load whatever the unloading does to
    // the report.
    const LoadReport report = load_report;
    forget_module();
    // device_code is shared with the rest of the program, so the earlier choice is put back on
    // success and failure alike.
    device_code = device;
    if (loaded) return std::nullopt;
    return describe_load_fault(report);
}
