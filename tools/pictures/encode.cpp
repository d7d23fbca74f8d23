/*
 * Compresses a picture into a ByteRun1 stream and wraps it for output. pack_picture calls pack_row
 * for each row and pads the result; that stream is the body make_record and make_iff_pbm expect,
 * both of which copy it without checking it. An empty result from pack_picture means the budget
 * was exceeded, so test for it before wrapping. write_png works from the pixels directly and needs
 * no packed stream.
 */
#include "encode.h"

#include <png.h>

#include <cstdio>

namespace art {
namespace {

// ByteRun1 decoders skip this control byte. pack_row cannot produce it itself, since its longest
// repeat, 128, is coded as 81h.
constexpr uint8_t kNoOp = 0x80;

void put_tag(Bytes& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// IFF numbers are big-endian; shifting the value out gives that order on any host.
void put_be32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void put_be16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

}  // namespace

// Works from the right so that the cost of each tail is known before a run leading into it is
// priced, then follows the choices forward. For A A A B, a repeat of three plus a literal costs 4
// bytes against 5 for one literal, giving FE A 00 B.
Bytes pack_row(const uint8_t* row, int width) {
    // cost[i]: fewest bytes for pixels i..width-1; choice[i] > 0 a literal of that length,
    // < 0 a repeat of minus that length.
    std::vector<int> cost(size_t(width) + 1, 0), choice(size_t(width) + 1, 0);
    for (int i = width - 1; i >= 0; --i) {
        int best = 1 << 30, pick = 0;
        for (int n = 1; n <= 128 && i + n <= width; ++n) {
            const int c = 1 + n + cost[size_t(i + n)];
            if (c < best) best = c, pick = n;
        }
        // Repeats must be strictly cheaper to replace a literal: A A Y costs 4 bytes either way
        // and stays one literal.
        for (int n = 2; n <= 128 && i + n <= width && row[i + n - 1] == row[i]; ++n) {
            const int c = 2 + cost[size_t(i + n)];
            if (c < best) best = c, pick = -n;
        }
        cost[size_t(i)] = best;
        choice[size_t(i)] = pick;
    }
    Bytes out;
    for (int i = 0; i < width;) {
        const int pick = choice[size_t(i)];
        if (pick > 0) {
            out.push_back(uint8_t(pick - 1));
            out.insert(out.end(), row + i, row + i + pick);
            i += pick;
        } else {
            out.push_back(uint8_t(int8_t(1 + pick)));  // 1 - n as a signed byte
            out.push_back(row[i]);
            i -= pick;
        }
    }
    return out;
}

Bytes pack_picture(const Picture& picture, size_t budget, size_t* unpadded) {
    std::vector<Bytes> rows;
    size_t total = 0;
    for (int y = 0; y < kHeight; ++y) {
        rows.push_back(pack_row(&picture.pixels[size_t(y) * kWidth], kWidth));
        total += rows.back().size();
    }
    *unpadded = total;
    // The needed size has already been stored, so the caller can report it even when the rows do
    // not fit.
    if (total > budget) return {};
    const size_t padding = budget - total;
    const size_t gaps = kHeight - 1;
    Bytes out;
    for (size_t y = 0; y < rows.size(); ++y) {
        out.insert(out.end(), rows[y].begin(), rows[y].end());
        if (y < gaps) {
            // Differences of a rounded-down running total add up to the padding exactly. With 200
            // bytes over 199 gaps, each gap gets 1 and the last gets 2.
            const size_t n = (y + 1) * padding / gaps - y * padding / gaps;
            out.insert(out.end(), n, kNoOp);
        }
    }
    return out;
}

// Unlike make_iff_pbm, this adds no FORM header and no pad byte after an odd body.
Bytes make_record(const Picture& picture, const Bytes& body) {
    Bytes out;
    out.push_back(0xC8);
    put_tag(out, "CMAP");
    put_be32(out, 768);
    out.insert(out.end(), picture.palette.begin(), picture.palette.end());
    put_tag(out, "BODY");
    put_be32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes make_iff_pbm(const Picture& picture, const Bytes& body) {
    Bytes form;
    put_tag(form, "PBM ");
    put_tag(form, "BMHD");
    put_be32(form, 20);
    put_be16(form, kWidth);
    put_be16(form, kHeight);
    put_be16(form, 0);  // x, y
    put_be16(form, 0);
    form.push_back(8);  // planes
    form.push_back(0);  // no masking
    form.push_back(1);  // ByteRun1
    form.push_back(0);
    put_be16(form, 0);  // transparent colour
    form.push_back(5);  // aspect 5:6, square-ish pixels of 320 x 200 on a 4:3 screen
    form.push_back(6);
    put_be16(form, kWidth);
    put_be16(form, kHeight);
    put_tag(form, "CMAP");
    put_be32(form, 768);
    form.insert(form.end(), picture.palette.begin(), picture.palette.end());
    put_tag(form, "BODY");
    put_be32(form, uint32_t(body.size()));
    form.insert(form.end(), body.begin(), body.end());
    // The pad byte counts towards the FORM length but not the BODY length written above.
    if (body.size() % 2) form.push_back(0);  // chunks start on even offsets
    Bytes out;
    put_tag(out, "FORM");
    put_be32(out, uint32_t(form.size()));
    out.insert(out.end(), form.begin(), form.end());
    return out;
}

bool write_file(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The file is closed even after a short write, and a failed close also counts as failure
    // because buffered data may be lost there.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool write_png(const std::string& path, const Picture& picture) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors in the calls below by jumping back here, so this one branch releases
    // everything for both failed set-up and failed writing.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        // What the DAC shows: the 6-bit value widened back to 8 bits.
        auto widen = [&](int k) {
            const int v = picture.palette[size_t(i) * 3 + size_t(k)] >> 2;
            return png_byte((v << 2) | (v >> 4));
        };
        colours[i] = {widen(0), widen(1), widen(2)};
    }
    png_set_PLTE(png, info, colours, 256);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) {
        png_write_row(png, &picture.pixels[size_t(y) * kWidth]);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace art
