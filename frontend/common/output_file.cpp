/*
 * Writes an output under a temporary name and gives it the real one at commit, while existing
 * devices and pipes are written directly. An OutputFile goes through open, then write and seek,
 * then commit; a failure in any of these goes through discard, which removes the temporary file,
 * and is thrown as OutputError.
 */
#include "frontend/common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {

OutputError output_error(const std::string& what, const std::string& path, int error_number) {
    return OutputError{what + " " + path + ": " + std::strerror(error_number)};
}

void make_directory(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) return;
    // Saved at once, because the stat call below can overwrite errno.
    const int error_number = errno;
    struct stat st {};
    if (error_number == EEXIST && stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        throw output_error("cannot make directory", path, ENOTDIR);
    }
    throw output_error("cannot make directory", path, error_number);
}

std::string temporary_beside(const std::string& path, int& fd) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    // A dot in first place marks a hidden name, not an extension.
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
    // For out/a.png this gives out/.a.png.part-XXXXXX.png; mkstemps replaces the X characters and
    // is told to keep the last 4.
    std::string name = dir + "." + base + ".part-XXXXXX" + extension;
    fd = mkstemps(name.data(), int(extension.size()));
    if (fd >= 0) {
        // mkstemp makes the file private; the finished output gets the usual mode.
        const mode_t mask = umask(0);
        // The mask can only be read by setting it, so it is put back immediately.
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    return name;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::open(const std::string& path) {
    discard();
    path_ = path;
    temporary_.clear();
    struct stat st {};
    int fd = -1;
    // Renaming over a device would replace its directory entry with a plain file, so it is opened
    // in place.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } else {
        temporary_ = temporary_beside(path, fd);
        // No file was created, so there is no name for discard to unlink.
        if (fd < 0) temporary_.clear();
    }
    if (fd < 0) throw output_error("cannot write", path, errno);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        const int error_number = errno;
        ::close(fd);
        fail(error_number);
    }
}

void OutputFile::fail(int error_number) {
    discard();
    throw output_error("cannot write", path_, error_number);
}

void OutputFile::write(const void* data, size_t size) {
    if (size && std::fwrite(data, 1, size, file_) != size) fail(errno ? errno : EIO);
}

void OutputFile::seek(uint64_t offset) {
    if (std::fflush(file_) != 0) fail(errno);
    if (fseeko(file_, off_t(offset), SEEK_SET) != 0) fail(errno);
}

void OutputFile::commit() {
    if (!file_) return;
    // Cleared so that a stream error left from earlier, with no fresh errno, is reported as EIO.
    errno = 0;
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    const int flush_error = errno ? errno : EIO;
    if (!flushed) fail(flush_error);
    const int closed = std::fclose(file_);
    // fclose ends the stream even when it fails, so the pointer is dropped before fail can reach
    // discard and close it again.
    file_ = nullptr;
    if (closed != 0) fail(errno);
    if (!temporary_.empty() && std::rename(temporary_.c_str(), path_.c_str()) != 0) fail(errno);
    temporary_.clear();
}

void OutputFile::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace host
