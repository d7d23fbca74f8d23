/*
 * Converts frames to RGB and encodes pictures as PNG and samples as WAV. The write_png overloads
 * all end in the one that pulls rows through a callback and drives libpng, whose output and errors
 * pass through PngSink. WavWriter cannot know the sample size in advance, so open writes a header
 * stating zero, write counts bytes and close goes back to put the real header in place.
 */
#include "frontend/common/media.h"

#include <png.h>
#include <zlib.h>

#include <bit>
#include <cstdio>

#include "frontend/common/output_file.h"

namespace host {

static_assert(std::endian::native == std::endian::little, "WAV samples are written as they lie");

// zlib takes the length as a uInt, so a large buffer goes through in pieces of at most 1 GiB, each
// continuing the running value.
uint32_t crc32(const uint8_t* data, size_t size) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (size > 0) {
        const uInt chunk = uInt(std::min<size_t>(size, 1u << 30));
        crc = ::crc32(crc, data, chunk);
        data += chunk;
        size -= chunk;
    }
    return uint32_t(crc);
}

void frame_rgb(const platform::Frame& frame, std::vector<uint8_t>& rgb) {
    rgb.resize(320 * 200 * 3);
    if (frame.blanked) {
        std::fill(rgb.begin(), rgb.end(), 0);
        return;
    }
    uint8_t lut[768];
    for (int i = 0; i < 768; ++i) {
        const uint8_t c = frame.dac[size_t(i)] & 0x3F;
        // Repeating the top two bits at the bottom makes the range reach both ends: 63 becomes 252
        // + 3 = 255, and 32 becomes 128 + 2 = 130.
        lut[i] = uint8_t((c << 2) | (c >> 4));
    }
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        const uint8_t* e = &lut[frame.pixels[i] * 3];
        rgb[i * 3 + 0] = e[0];
        rgb[i * 3 + 1] = e[1];
        rgb[i * 3 + 2] = e[2];
    }
}

namespace {

// Context for flat_row: a picture whose rows lie back to back without padding. The pixels are
// borrowed and must outlive the write_png call.
struct Flat {
    const uint8_t* rgb;
    int width;
};

const uint8_t* flat_row(void* context, int row) {
    const Flat& flat = *static_cast<const Flat*>(context);
    return flat.rgb + size_t(row) * size_t(flat.width) * 3;
}

// Keeps the OutputError while libpng's long jump unwinds to write_png; failed tells a recorded
// error from one libpng raised by itself.
struct PngSink {
    OutputFile* out;
    OutputError error;
    bool failed = false;
};

// libpng is C: a failed write is carried back by png_error's long jump, not by an exception.
void png_write_to(png_structp png, png_bytep data, png_size_t size) {
    PngSink& sink = *static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink.out->write(data, size);
    } catch (OutputError& e) {
        sink.error = std::move(e);
        sink.failed = true;
    }
    // Raised after the catch block has ended, so the long jump does not skip the clean-up of a
    // live exception.
    if (sink.failed) png_error(png, "write failed");
}

void png_flush_nothing(png_structp) {}

// The reason is reported by the caller, in one line; libpng itself says nothing.
void png_quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet_warning(png_structp, png_const_charp) {}

}  // namespace

// The output stays uncommitted on success; that step is the caller's.
void write_png(OutputFile& out, int width, int height, RowSource rows, void* context) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    PngSink sink{&out, {}, false};
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        throw OutputError{"cannot write " + out.path() + ": out of memory"};
    }
    // png_error comes back here with a non-zero value. The structures are freed first, then the
    // recorded error is thrown, or a general one if libpng failed on its own.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (!sink.failed)
            sink.error = OutputError{"cannot write " + out.path() + ": PNG encoding failed"};
        throw sink.error;
    }
    png_set_write_fn(png, &sink, png_write_to, png_flush_nothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rows(context, y);
        if (!row) {
            sink.error =
                OutputError{"cannot write " + out.path() + ": its pictures could not be read back"};
            sink.failed = true;
            png_error(png, "no row");
        }
        png_write_row(png, const_cast<png_bytep>(row));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

void write_png(OutputFile& out, const uint8_t* rgb, int width, int height) {
    Flat flat{rgb, width};
    write_png(out, width, height, flat_row, &flat);
}

// The picture takes its real name only at commit; if anything throws OutputError before that, the
// destructor of out discards the partial file.
bool write_png(const std::string& path, const uint8_t* rgb, int width, int height) {
    try {
        OutputFile out;
        out.open(path);
        write_png(out, rgb, width, height);
        out.commit();
        return true;
    } catch (const OutputError&) {
        return false;
    }
}

// Integer division leads each output pixel back to its source: with factor 3, output columns 3 to
// 5 all read source column 1.
std::vector<uint8_t> scale_rgb(const std::vector<uint8_t>& rgb, int width, int height, int factor) {
    std::vector<uint8_t> out(size_t(width * factor) * size_t(height * factor) * 3);
    for (int y = 0; y < height * factor; ++y)
        for (int x = 0; x < width * factor; ++x)
            for (int c = 0; c < 3; ++c)
                out[(size_t(y) * size_t(width * factor) + size_t(x)) * 3 + size_t(c)] =
                    rgb[(size_t(y / factor) * size_t(width) + size_t(x / factor)) * 3 + size_t(c)];
    return out;
}

std::array<uint8_t, 44> wav_header(uint32_t data_bytes, int rate, int channels) {
    std::array<uint8_t, 44> h{};
    // Low byte first, as RIFF requires: a rate of 44100 (0xAC44) is stored as 44 AC 00 00.
    auto put = [&h](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    auto tag = [&h](size_t at, const char* t) {
        for (size_t i = 0; i < 4; ++i) h[at + i] = uint8_t(t[i]);
    };
    tag(0, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    put(4, 36 + data_bytes, 4);
    tag(8, "WAVE");
    tag(12, "fmt ");
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, uint32_t(channels), 2);
    put(24, uint32_t(rate), 4);
    // Bytes per second at two bytes a sample: 44100 Hz in stereo gives 176400.
    put(28, uint32_t(rate * channels * 2), 4);
    put(32, uint32_t(channels * 2), 2);
    put(34, 16, 2);
    tag(36, "data");
    put(40, data_bytes, 4);
    return h;
}

bool WavWriter::open(const std::string& path, int rate, int channels) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    rate_ = rate;
    channels_ = channels;
    data_bytes_ = 0;
    failed_ = false;
    const auto header = wav_header(0, rate, channels);
    failed_ = std::fwrite(header.data(), 1, header.size(), file_) != header.size();
    return !failed_;
}

void WavWriter::write(const int16_t* samples, size_t count) {
    if (!file_ || failed_) return;
    // count is in single samples, not sample frames. Testing the limit before writing keeps
    // data_bytes_ within the 32 bits that close() casts it to.
    if (data_bytes_ + count * 2 > kWavMaxDataBytes ||
        std::fwrite(samples, 2, count, file_) != count) {
        failed_ = true;
        return;
    }
    data_bytes_ += count * 2;
}

bool WavWriter::close() {
    // Nothing open counts as success, so the destructor may follow an explicit close().
    if (!file_) return true;
    const auto header = wav_header(uint32_t(data_bytes_), rate_, channels_);
    bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    // fclose stands first in the expression so that the file is closed even when ok is already
    // false.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}

WavWriter::~WavWriter() { close(); }

}  // namespace host
