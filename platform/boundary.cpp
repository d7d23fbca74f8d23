// The PC boundary, forwarded to the current stand-in machine.
#include <cstdio>

#include "pc/pc.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "platform/vga.h"

using platform::Machine;

namespace {
// Dereferences the current machine unchecked, so one must have been made current before a call
// reaches it.
Machine& pc() { return *Machine::current(); }
}  // namespace

void port_out8(uint16_t port, uint8_t value) { pc().out8(port, value); }

void port_out16(uint16_t port, uint16_t value) {
    // The low byte goes out first, so a device sees it before the high one: 1234h to port 20h
    // writes 34h to 20h, then 12h to 21h.
    Machine& m = pc();
    m.out8(port, uint8_t(value));
    m.out8(uint16_t(port + 1), uint8_t(value >> 8));
}

uint8_t port_in8(uint16_t port) { return pc().in8(port); }

uint8_t video_read(uint16_t offset) { return pc().vga().read(offset); }
void video_write(uint16_t offset, uint8_t value) { pc().vga().write(offset, value); }
void video_fill(uint16_t offset, uint8_t value, uint32_t count) {
    pc().vga().fill(offset, value, count);
}
void video_copy(uint16_t destination, uint16_t source, uint32_t count) {
    pc().vga().copy(destination, source, count);
}

void interrupts_off() { pc().set_interrupt_flag(false); }
void interrupts_on() {
    // The flag goes up before the safe point, which therefore already runs with interrupts
    // enabled.
    pc().set_interrupt_flag(true);
    pc().safe_point();
}

bool interrupts_enabled() { return pc().interrupts_enabled(); }

void idle_step() { pc().idle(); }

InterruptRoutine dos_get_vector(uint8_t vector) { return pc().vector(vector); }
void dos_set_vector(uint8_t vector, InterruptRoutine routine) { pc().set_vector(vector, routine); }

// The segment counts in 16-byte steps: 1234h:0010h gives 12340h + 10h = 12350h.
uint8_t* far_address(FarPtr p) { return pc().memory().address(far_linear(p)); }

FarPtr dos_alloc(uint32_t bytes) {
    pc().safe_point();
    return FarPtr{pc().memory().allocate(bytes), 0};
}

void dos_free(FarPtr block) {
    // Only the segment names the block, so the offset passed in is ignored.
    pc().safe_point();
    pc().memory().release(block.segment);
}

uint32_t dos_free_memory() {
    pc().safe_point();
    return pc().memory().largest_free();
}

void dos_print(const char* text) { pc().host().console_write(text); }

void dos_print_char(const char* format, char c) {
    char buffer[256];
    // snprintf returns the length the full text needs, not what it stored. A 300-character result
    // is therefore printed as the 255 characters that fit before the terminator, and a negative
    // result prints nothing.
    const int n = std::snprintf(buffer, sizeof buffer, format, c);
    if (n > 0)
        pc().host().console_write(
            std::string_view(buffer, size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1));
}

int dos_read_key() { return pc().dos().read_key(); }

int dos_argument_count() { return pc().config().argument_count; }
const char* dos_program_path() { return pc().dos().program_path().c_str(); }
// Leaves by exception, which keeps the promise not to return while destructors run on the way up.
// A catch-all handler in between would stop the exit.
void dos_exit(int status) { throw platform::ProgramExit{status}; }

int dos_open(const char* path) { return pc().dos().open(path); }
int32_t dos_file_length(int handle) { return pc().dos().length(handle); }
bool dos_seek(int handle, uint32_t position) { return pc().dos().seek(handle, position); }
uint32_t dos_read(int handle, void* buffer, uint32_t count) {
    return pc().dos().read(handle, buffer, count);
}
void dos_close(int handle) { pc().dos().close(handle); }

// Only AL is passed on, so 0013h selects mode 13h.
void bios_set_mode(uint16_t ax) { pc().vga().bios_set_mode(uint8_t(ax)); }

namespace {
// Holds for 0..99: 59 gives 5 << 4 | 9 = 59h.
uint8_t bcd(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }
}  // namespace

RtcTime bios_read_rtc_time() {
    const std::tm t = pc().dos().rtc_now();
    return RtcTime{bcd(t.tm_hour), bcd(t.tm_min), bcd(t.tm_sec)};
}

RtcDate bios_read_rtc_date() {
    const std::tm t = pc().dos().rtc_now();
    // tm_year counts from 1900 and tm_mon from 0. For 1994 the century is 19h and the year 94h.
    const int year = t.tm_year + 1900;
    return RtcDate{bcd(year / 100), bcd(year % 100), bcd(t.tm_mon + 1), bcd(t.tm_mday)};
}

void dos_set_date(uint16_t year, uint8_t month, uint8_t day) {
    // These values are plain binary, so a date read from the BIOS clock must be converted from BCD
    // first.
    pc().dos().set_date(year, month, day);
}
void dos_set_time(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t hundredths) {
    pc().dos().set_time(hours, minutes, seconds, hundredths);
}
