/*
 * Streams samples into a WAV file behind a 44-byte header whose two sizes start as 0 and are
 * filled in at the end. The calls run open, then write any number of times, then finish; file_ is
 * non-null only while a stream is open. A non-empty temp_ marks a temporary file still to be
 * renamed or removed, which is what abandon goes by.
 */
#include "frontend/mod/wav_out.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace modtool {

namespace {

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, uint16_t(v));
    put16(p + 2, uint16_t(v >> 16));
}

}  // namespace

WavOut::~WavOut() { abandon(); }

bool WavOut::fail(const std::string& what) {
    // The message is built before abandon runs, because fclose and unlink there can change errno.
    error_ = what + ": " + std::strerror(errno);
    abandon();
    return false;
}

bool WavOut::open(const std::string& path, uint32_t rate, uint16_t channels, uint16_t bits) {
    path_ = path;
    data_bytes_ = 0;
    struct stat info {};
    // A device or a pipe is written as it is: there is nothing to rename over it.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) return fail("cannot open " + path);
    } else {
        std::string name = path + ".partXXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) return fail("cannot create " + path);
        temp_ = name;
        // mkstemp makes the file private; the output gets the mode a new file would get.
        const mode_t mask = umask(0);
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // 0666 & ~022 = 0644.
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        file_ = fdopen(fd, "wb");
        if (!file_) {
            ::close(fd);
            return fail("cannot create " + path);
        }
    }
    // Bytes of one sample frame: 16-bit stereo gives 2 * 16 / 8 = 4.
    const uint16_t block = uint16_t(channels * bits / 8);
    uint8_t header[kWavHeaderBytes] = {'R', 'I', 'F', 'F', 0,   0,   0,   0,
                                       'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put32(header + 16, 16);
    put16(header + 20, 1);
    put16(header + 22, channels);
    put32(header + 24, rate);
    put32(header + 28, rate * block);
    put16(header + 32, block);
    put16(header + 34, bits);
    std::memcpy(header + 36, "data", 4);
    if (std::fwrite(header, 1, sizeof header, file_) != sizeof header)
        return fail("cannot write " + path);
    return true;
}

bool WavOut::write(const void* bytes, size_t count) {
    if (!file_) return false;
    if (count > 0 && std::fwrite(bytes, 1, count, file_) != count)
        return fail("cannot write " + path_);
    data_bytes_ += count;
    return true;
}

bool WavOut::finish() {
    if (!file_) return false;
    // Chunks have even length: 5 data bytes get one zero byte, so the size at offset 4 becomes 36
    // + 5 + 1 = 42, while the one at offset 40 stays 5.
    const uint32_t pad = uint32_t(data_bytes_ & 1);
    if (pad && std::fputc(0, file_) == EOF) return fail("cannot write " + path_);
    uint8_t size[4];
    // A device cannot seek: its header keeps the sizes of 0.
    if (!temp_.empty()) {
        put32(size, uint32_t(36 + data_bytes_ + pad));
        if (std::fseek(file_, 4, SEEK_SET) != 0 || std::fwrite(size, 1, 4, file_) != 4) {
            return fail("cannot write " + path_);
        }
        put32(size, uint32_t(data_bytes_));
        if (std::fseek(file_, 40, SEEK_SET) != 0 || std::fwrite(size, 1, 4, file_) != 4) {
            return fail("cannot write " + path_);
        }
    }
    if (std::fflush(file_) != 0) return fail("cannot write " + path_);
    const int closed = std::fclose(file_);
    // Cleared before the result is tested: the stream is gone even when fclose fails, and abandon
    // must not close it again.
    file_ = nullptr;
    if (closed != 0) return fail("cannot write " + path_);
    if (!temp_.empty()) {
        if (std::rename(temp_.c_str(), path_.c_str()) != 0) return fail("cannot create " + path_);
        // Once renamed, the file must not be unlinked by the destructor. After a failed rename
        // temp_ is still set, so fail removes the file.
        temp_.clear();
    }
    return true;
}

void WavOut::abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace modtool
