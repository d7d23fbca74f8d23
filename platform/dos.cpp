/*
 * Provides the DOS services the program calls, backed by host files and the machine's own time. A
 * file handle is an index into a table of open streams, where an empty slot marks a closed handle,
 * and the file calls check the handle against it before use. The real-time clock is worked out
 * from a start time plus elapsed machine time, while the DOS date and time are a separate record
 * that the set calls overwrite. The two interrupt handlers at the end reach the current machine
 * through ports, as a BIOS routine would.
 */
#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "pc/pc.h"

namespace platform {

namespace {

std::string own_executable() {
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length. Failure gives
    // an empty path.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, size_t(n));
}

}  // namespace

Dos::Dos(Machine& machine) : machine_(machine) {
    program_path_ =
        machine.config().program_path.empty() ? own_executable() : machine.config().program_path;
    // A start time of 0 means the host's present time. It must be set before rtc_now is called
    // below, which adds to it.
    start_time_ =
        machine.config().host_start_time ? machine.config().host_start_time : std::time(nullptr);
    const std::tm t = rtc_now();
    clock_ = DosDateTime{uint16_t(t.tm_year + 1900),
                         uint8_t(t.tm_mon + 1),
                         uint8_t(t.tm_mday),
                         uint8_t(t.tm_hour),
                         uint8_t(t.tm_min),
                         uint8_t(t.tm_sec),
                         0};
}

Dos::~Dos() {
    for (std::FILE* f : files_)
        if (f) std::fclose(f);
}

int Dos::read_key() {
    const int key = machine_.host().read_key();
    machine_.follow_host();
    return key;
}

// A failed open gives the system's error number, negated, as DOS gives its error code. A FIFO
// opens without waiting for a writer; a directory is refused as DOS refuses it.
int Dos::open(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -errno;
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        // A successful fstat leaves no error number, so a directory needs its own. The zeroed info
        // keeps a failed fstat from passing for a directory.
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return -error;
    }
    // Non-blocking mode was wanted only for the open; left on, a read from an empty FIFO could
    // fail instead of waiting.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(fd);
        return -error;
    }
    // The lowest free slot is reused: with 0, 1 and 2 open, closing 1 makes the next open return
    // 1. A handle kept after its close may thus come to name another file.
    for (size_t i = 0; i < files_.size(); ++i) {
        if (!files_[i]) {
            files_[i] = f;
            return int(i);
        }
    }
    files_.push_back(f);
    return int(files_.size() - 1);
}

int32_t Dos::length(int handle) {
    if (handle < 0 || size_t(handle) >= files_.size() || !files_[size_t(handle)]) return -1;
    std::FILE* f = files_[size_t(handle)];
    // Read in 64 bits; a length DOS cannot give in its 32 is an error, not a wrapped number.
    const off_t here = ftello(f);
    if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return -1;
    const off_t size = ftello(f);
    // Puts the position back, so asking for the length does not disturb reading.
    fseeko(f, here, SEEK_SET);
    return size < 0 || size > INT32_MAX ? -1 : int32_t(size);
}

bool Dos::seek(int handle, uint32_t position) {
    if (handle < 0 || size_t(handle) >= files_.size() || !files_[size_t(handle)]) return false;
    // Seeking past the end succeeds; the next read then returns 0 bytes.
    return fseeko(files_[size_t(handle)], off_t(position), SEEK_SET) == 0;
}

uint32_t Dos::read(int handle, void* buffer, uint32_t count) {
    if (handle < 0 || size_t(handle) >= files_.size() || !files_[size_t(handle)]) return 0;
    return uint32_t(std::fread(buffer, 1, count, files_[size_t(handle)]));
}

void Dos::close(int handle) {
    if (handle < 0 || size_t(handle) >= files_.size() || !files_[size_t(handle)]) return;
    std::fclose(files_[size_t(handle)]);
    // The slot is emptied, not erased, so the other handles keep their numbers and a repeated
    // close does nothing.
    files_[size_t(handle)] = nullptr;
}

int Dos::open_files() const {
    int n = 0;
    for (std::FILE* f : files_) n += f != nullptr;
    return n;
}

std::tm Dos::rtc_now() {
    // Picoseconds become whole seconds, rounded down: 2.9 s of machine time adds 2. Setting the
    // DOS date or time does not change this clock.
    const std::time_t t = start_time_ + std::time_t(machine_.now() / kPicosPerSecond);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

void Dos::set_date(uint16_t year, uint8_t month, uint8_t day) {
    clock_.year = year;
    clock_.month = month;
    clock_.day = day;
    clock_set_ = true;
}

void Dos::set_time(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t hundredths) {
    clock_.hours = hours;
    clock_.minutes = minutes;
    clock_.seconds = seconds;
    clock_.hundredths = hundredths;
    clock_set_ = true;
}

void system_timer_handler() {
    ++Machine::current()->dos().bios_ticks;
    // Sends end of interrupt to the interrupt controller; without it, further timer interrupts
    // would be held back.
    port_out8(0x20, 0x20);
}

void system_keyboard_handler() {
    const uint8_t code = port_in8(0x60);
    const uint8_t b = port_in8(0x61);
    // Raising bit 7 of port 61h and then restoring the old value acknowledges the key to the
    // keyboard hardware.
    port_out8(0x61, uint8_t(b | 0x80));
    port_out8(0x61, b);
    // Releases have bit 7 set and are dropped: 1Eh is stored, its release 9Eh is not.
    if (code < 0x80) Machine::current()->dos().bios_keyboard_buffer.push_back(code);
    port_out8(0x20, 0x20);
}

}  // namespace platform
