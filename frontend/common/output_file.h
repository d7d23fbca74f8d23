// One output of a host, written so that a failure never leaves a half-written file behind:
// regular files are written under a temporary name in the same directory and renamed over the
// real name only when complete; devices and pipes (/dev/null, /dev/stdout) are written in place.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// A failed output: the message names the path and the system's reason.
struct OutputError {
    std::string message;
};

// "cannot write PATH: REASON" for the errno value.
OutputError output_error(const std::string& what, const std::string& path, int error_number);

// Creates the directory if it is missing; throws OutputError when that fails or the path is not
// a directory.
void make_directory(const std::string& path);

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // an output never committed is discarded

    // Throws OutputError.
    void open(const std::string& path);
    void write(const void* data, size_t size);
    void seek(uint64_t offset);
    // Flushes, closes and renames over the real name.
    void commit();
    // Closes and removes what was written (nothing to remove for a device).
    void discard();

    const std::string& path() const { return path_; }

private:
    [[noreturn]] void fail(int error_number);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string temporary_;  // empty: written in place
};

// A name in the same directory as path that does not exist yet, keeping path's extension
// (tools choose the format from it); the file is created empty, with the mode a new file gets.
std::string temporary_beside(const std::string& path, int& fd);

}  // namespace host
