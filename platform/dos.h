// DOS and BIOS services of the stand-in: console, files, the program's own path, interrupt
// vectors' system handlers, the real-time clock (from the host) and DOS's own date and time
// (which never reach the host's clock).
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {

struct DosDateTime {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

class Dos {
public:
    explicit Dos(Machine& machine);
    ~Dos();

    const std::string& program_path() const { return program_path_; }

    // Key input without echo from the host; the machine's clock follows the host's meanwhile.
    int read_key();

    int open(const char* path);
    int32_t length(int handle);
    bool seek(int handle, uint32_t position);
    uint32_t read(int handle, void* buffer, uint32_t count);
    void close(int handle);
    int open_files() const;

    // The battery clock: the host's local time at power-on plus the machine's elapsed time.
    std::tm rtc_now();
    DosDateTime& clock() { return clock_; }
    bool clock_was_set() const { return clock_set_; }
    void set_date(uint16_t year, uint8_t month, uint8_t day);
    void set_time(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t hundredths);

    // What the system's own handlers keep.
    uint32_t bios_ticks = 0;
    std::deque<uint8_t> bios_keyboard_buffer;

private:
    Machine& machine_;
    std::string program_path_;
    std::vector<std::FILE*> files_;
    DosDateTime clock_;
    bool clock_set_ = false;
    std::time_t start_time_ = 0;
};

// The system's interrupt handlers found in vectors 8 and 9 at start.
void system_timer_handler();
void system_keyboard_handler();

}  // namespace platform
