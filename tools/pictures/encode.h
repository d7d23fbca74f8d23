// ByteRun1 compression row by row, the bank's records, and the files written beside them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "art.h"

namespace art {

using Bytes = std::vector<uint8_t>;

// The shortest ByteRun1 stream of one row; no run crosses the row's end.
Bytes pack_row(const uint8_t* row, int width);
// All rows packed, with no-op bytes (80h) spread over the gaps between rows to make the stream
// exactly budget bytes long. Returns an empty stream when the rows need more than budget.
Bytes pack_picture(const Picture& picture, size_t budget, size_t* unpadded);

Bytes make_record(const Picture& picture, const Bytes& body);
Bytes make_iff_pbm(const Picture& picture, const Bytes& body);
bool write_file(const std::string& path, const Bytes& bytes);
bool write_png(const std::string& path, const Picture& picture);

}  // namespace art
