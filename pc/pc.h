// The PC boundary: everything the demo's code may ask of the machine it runs on.
// Demo code includes this header and nothing of platform/ or of any host.
#pragma once
#include <cstdint>

// I/O ports. A 16-bit OUT sends the low byte to the port and the high byte to port + 1.
void port_out8(uint16_t port, uint8_t value);
void port_out16(uint16_t port, uint16_t value);
uint8_t port_in8(uint16_t port);

// Display memory at segment A000h, offsets 0..65535, through the VGA's read and write logic.
uint8_t video_read(uint16_t offset);
void video_write(uint16_t offset, uint8_t value);
// Runs, as count calls in order (the offsets wrap): video_write(offset + i, value), and
// video_write(destination + i, video_read(source + i)) as latched copies make.
void video_fill(uint16_t offset, uint8_t value, uint32_t count);
void video_copy(uint16_t destination, uint16_t source, uint32_t count);

// The processor's interrupt flag (CLI / STI).
void interrupts_off();
void interrupts_on();
bool interrupts_enabled();  // PUSHF: whether the flag is set, for routines that restore it

// One pass of a busy-wait. Every wait loop of the demo calls it once per pass.
void idle_step();

// Interrupt vectors hold plain routines without arguments or result.
using InterruptRoutine = void (*)();
InterruptRoutine dos_get_vector(uint8_t vector);
void dos_set_vector(uint8_t vector, InterruptRoutine routine);

// Far memory: segment:offset into the first megabyte. Allocations are paragraph aligned and
// start at offset 0, so a block of up to 64 KB can be addressed through one segment.
struct FarPtr {
    uint16_t segment = 0;
    uint16_t offset = 0;
};
constexpr bool far_is_null(FarPtr p) { return p.segment == 0 && p.offset == 0; }
constexpr uint32_t far_linear(FarPtr p) { return (uint32_t(p.segment) << 4) + p.offset; }
// Host address of the byte at p (conventional memory only).
uint8_t* far_address(FarPtr p);
// Allocates bytes (rounded up to paragraphs); returns a null FarPtr when not enough is free.
FarPtr dos_alloc(uint32_t bytes);
void dos_free(FarPtr block);
// Bytes still free for far allocation (the largest free block).
uint32_t dos_free_memory();

// Console.
void dos_print(const char* text);
void dos_print_char(const char* format, char c);  // printf with one %c argument
int dos_read_key();                               // blocks; no echo; Esc = 27

// The running program.
int dos_argument_count();
const char* dos_program_path();
[[noreturn]] void dos_exit(int status);

// Files: read-only, binary. Handles are small non-negative numbers; -1 is failure.
int dos_open(const char* path);
int32_t dos_file_length(int handle);
bool dos_seek(int handle, uint32_t position);
uint32_t dos_read(int handle, void* buffer, uint32_t count);  // bytes read
void dos_close(int handle);

// BIOS video service (INT 10h) set mode: AX = 0013h or 0003h.
void bios_set_mode(uint16_t ax);

// BIOS real-time clock (INT 1Ah): all values BCD.
struct RtcTime {
    uint8_t hours = 0, minutes = 0, seconds = 0;  // CH, CL, DH
};
struct RtcDate {
    uint8_t century = 0, year = 0, month = 0, day = 0;  // CH, CL, DH, DL
};
RtcTime bios_read_rtc_time();  // function 02h
RtcDate bios_read_rtc_date();  // function 04h

// DOS set date (21h/2Bh) and set time (21h/2Dh).
void dos_set_date(uint16_t year, uint8_t month, uint8_t day);
void dos_set_time(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t hundredths);
