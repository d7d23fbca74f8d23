#include "frontend/common/media.h"

#include <cstdio>
#include <png.h>

namespace host {

uint32_t crc32(const uint8_t* data, size_t size) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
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
        lut[i] = uint8_t((c << 2) | (c >> 4));
    }
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        const uint8_t* e = &lut[frame.pixels[i] * 3];
        rgb[i * 3 + 0] = e[0];
        rgb[i * 3 + 1] = e[1];
        rgb[i * 3 + 2] = e[2];
    }
}

bool write_png(const std::string& path, const uint8_t* rgb, int width, int height) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * size_t(width) * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

std::vector<uint8_t> scale_rgb(const std::vector<uint8_t>& rgb, int width, int height, int factor) {
    std::vector<uint8_t> out(size_t(width * factor) * size_t(height * factor) * 3);
    for (int y = 0; y < height * factor; ++y)
        for (int x = 0; x < width * factor; ++x)
            for (int c = 0; c < 3; ++c)
                out[(size_t(y) * size_t(width * factor) + size_t(x)) * 3 + size_t(c)] =
                    rgb[(size_t(y / factor) * size_t(width) + size_t(x / factor)) * 3 + size_t(c)];
    return out;
}

namespace {
void put32(std::FILE* f, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void put16(std::FILE* f, uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
}  // namespace

bool WavWriter::open(const std::string& path, int rate, int channels) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    rate_ = rate;
    channels_ = channels;
    data_bytes_ = 0;
    std::fwrite("RIFF\0\0\0\0WAVEfmt ", 1, 16, file_);
    put32(file_, 16);
    put16(file_, 1);
    put16(file_, uint16_t(channels));
    put32(file_, uint32_t(rate));
    put32(file_, uint32_t(rate * channels * 2));
    put16(file_, uint16_t(channels * 2));
    put16(file_, 16);
    std::fwrite("data\0\0\0\0", 1, 8, file_);
    return true;
}

void WavWriter::write(const int16_t* samples, size_t count) {
    if (!file_) return;
    for (size_t i = 0; i < count; ++i) put16(file_, uint16_t(samples[i]));
    data_bytes_ += uint32_t(count * 2);
}

bool WavWriter::close() {
    if (!file_) return true;
    std::fseek(file_, 4, SEEK_SET);
    put32(file_, 36 + data_bytes_);
    std::fseek(file_, 40, SEEK_SET);
    put32(file_, data_bytes_);
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

WavWriter::~WavWriter() { close(); }

}  // namespace host
