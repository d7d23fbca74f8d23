/*
 * Reads a whole console font into memory, unpacking it if needed, and rearranges its glyphs into
 * 256 cells in code page 437 order. The header gives the glyph count, the size and the place of an
 * optional Unicode table, which follows the glyphs. That table is turned round into glyph_of, from
 * character to glyph, and the copy at the end goes by it. The caller's font is written only after
 * every check has passed, so a refused file leaves it as it was.
 */
#include "frontend/sdl/console_font.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace host {

namespace {

// Code points of code page 437's characters 80h..FFh; 20h..7Eh are ASCII.
constexpr uint16_t kCodePage437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

uint32_t code_point(int c) { return c >= 0x80 ? kCodePage437High[c - 0x80] : uint32_t(c); }

// The top byte is cast before its shift, since a value of 80h or more would not fit a signed int
// there.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// One UTF-8 character of a PSF 2 table at p; advances p. 0 at an end or sequence marker.
uint32_t utf8(const uint8_t*& p, const uint8_t* end) {
    // Reads a byte without a test, so the caller must make sure that p is before end.
    const uint8_t b = *p++;
    if (b < 0x80) return b;
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    // The mask keeps the payload bits of the lead byte: 1Fh, 0Fh or 07h for 1, 2 or 3 further
    // bytes. E2 96 88 gives 2, then 96h, then 2588h, the full block.
    uint32_t c = b & (0x3F >> extra);
    for (int i = 0; i < extra && p < end; ++i) c = c << 6 | (*p++ & 0x3F);
    return c;
}

}  // namespace

bool load_console_font(const std::string& path, platform::TextFont& font, std::string& error) {
    // Cleared first because gzopen can fail without setting errno, and an older value would then
    // give a false reason.
    errno = 0;
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) {
        error = path + ": " + (errno ? std::strerror(errno) : "cannot be opened");
        return false;
    }
    std::vector<uint8_t> data;
    std::array<uint8_t, 16384> buffer{};
    int n = 0;
    while ((n = gzread(in, buffer.data(), unsigned(buffer.size()))) > 0)
        data.insert(data.end(), buffer.begin(), buffer.begin() + n);
    const bool read_failed = n < 0;
    gzclose(in);
    if (read_failed) {
        error = path + ": not a readable gzip file";
        return false;
    }

    size_t header = 0, glyph_bytes = 0, count = 0, height = 0;
    bool table = false, utf8_table = false;
    // PSF 1 has one byte for each 8-dot row, so the glyph size is also the height.
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
        header = 4;
        height = glyph_bytes = data[3];
        count = (data[2] & 1) ? 512 : 256;
        table = (data[2] & 2) != 0;
    } else if (data.size() >= 32 && le32(&data[0]) == 0x864AB572) {
        header = le32(&data[8]);
        table = utf8_table = (le32(&data[12]) & 1) != 0;
        count = le32(&data[16]);
        glyph_bytes = le32(&data[20]);
        height = le32(&data[24]);
        if (le32(&data[28]) != 8) {
            error = path + ": glyphs are not 8 dots wide";
            return false;
        }
    } else {
        error = path + ": not a console font";
        return false;
    }
    // One byte per row is what the copy below counts on, and at least 256 glyphs let a font
    // without a table be indexed by the character itself. The last test keeps the glyphs inside
    // the data.
    if (height == 0 || height > 32 || glyph_bytes != height || count < 256 ||
        header + count * glyph_bytes > data.size()) {
        error = path + ": not a console font of 8 x 1..32 dots";
        return false;
    }

    // The glyph of each code point the table names, the first one that names it.
    std::vector<int> glyph_of(256, -1);
    // The search does not stop at a match, and an entry already filled is kept: if glyphs 5 and 9
    // both name U+2588, character DBh gets glyph 5.
    const auto name = [&](uint32_t cp, int glyph) {
        for (int c = 0; c < 256; ++c)
            if (glyph_of[size_t(c)] < 0 && code_point(c) == cp) glyph_of[size_t(c)] = glyph;
    };
    if (table) {
        const uint8_t* p = data.data() + header + count * glyph_bytes;
        const uint8_t* end = data.data() + data.size();
        // The table holds one list for each glyph, in glyph order, so leaving the inner loop at an
        // end marker moves on to the next glyph.
        for (size_t glyph = 0; glyph < count && p < end; ++glyph) {
            bool sequence = false;
            while (p < end) {
                if (utf8_table) {
                    // FFh and FEh never occur in UTF-8, so the markers can be told apart before
                    // decoding.
                    if (*p == 0xFF) {
                        ++p;
                        break;
                    }
                    if (*p == 0xFE) {
                        ++p;
                        sequence = true;
                        continue;
                    }
                    const uint32_t cp = utf8(p, end);
                    // What follows a sequence marker are combinations of several code points; none
                    // of them alone names this glyph, so they are skipped up to the end marker.
                    if (!sequence) name(cp, int(glyph));
                } else {
                    // A lone last byte cannot form a 16-bit entry; moving p to the end stops both
                    // loops.
                    if (p + 1 >= end) {
                        p = end;
                        break;
                    }
                    const uint16_t cp = uint16_t(p[0] | p[1] << 8);
                    p += 2;
                    if (cp == 0xFFFF) break;
                    if (cp == 0xFFFE) {
                        sequence = true;
                        continue;
                    }
                    if (!sequence) name(cp, int(glyph));
                }
            }
        }
    }
    font.height = int(height);
    font.glyphs.assign(256 * height, 0);
    for (size_t c = 0; c < 256; ++c) {
        // Without a table, or for a character the table does not name, the font's own order.
        const size_t glyph = glyph_of[c] >= 0 ? size_t(glyph_of[c]) : table ? count : c;
        // With a table, a character it does not name arrives here as count, and its cell keeps the
        // zeros from assign, a blank.
        if (glyph >= count) continue;
        // At a height of 16, character 41h fills bytes 1040 to 1055.
        std::memcpy(&font.glyphs[c * height], &data[header + glyph * glyph_bytes], height);
    }
    return true;
}

}  // namespace host
