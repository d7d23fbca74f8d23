// The five stored pictures: record layout, sizes, how their pixels are packed, and the colour,
// region and palette rules the scenes depend on.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/picture.h"

namespace {

// A record is 785 bytes of header and palette followed by the packed body, so record_bytes is
// body_bytes + 785.
struct PictureRecord {
    uint8_t index;
    uint32_t offset, record_bytes, body_bytes;
};

// Written out by hand instead of computed, so a change in the stored data or in the offset table
// is noticed. Record 1, for example, starts at 12,250, the size of record 0.
constexpr PictureRecord kRecords[] = {
    {0, 0, 12250, 11465},     {1, 12250, 6044, 5259}, {2, 18294, 8039, 7254},
    {3, 26333, 13499, 12714}, {4, 39832, 6251, 5466},
};

// Chunk lengths are stored with the highest byte first.
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The 0xEE fill makes pixels and a result that the decoder never wrote stand out from real ones.
struct Decoded {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kPicturePixels, 0xEE);
    std::array<uint8_t, 768> palette{};  // 6-bit, entries 0..255
    uint8_t result = 0xEE;
    uint8_t at(int x, int y) const { return pixels[size_t(y) * 320 + size_t(x)]; }
    std::array<int, 3> entry(int k) const {
        return {palette[size_t(k) * 3], palette[size_t(k) * 3 + 1], palette[size_t(k) * 3 + 2]};
    }
};

// Sets the range to all 256 colours first, because the decoder delivers only the current range.
// With any other range, entry(k) would no longer be colour k.
Decoded load(uint8_t index) {
    set_picture_bank();
    build_picture_offsets();
    fade_first = 0;
    fade_count = 256;
    Decoded d;
    d.result = load_picture(d.pixels.data(), d.palette.data(), index);
    return d;
}

// The right and bottom bounds are exclusive, so 0, 0, 320, 200 covers the whole picture.
std::set<uint8_t> colours_in(const Decoded& d, int x0, int y0, int x1, int y1) {
    std::set<uint8_t> s;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) s.insert(d.at(x, y));
    }
    return s;
}

// Colours used outside the rectangle x0..x1-1, y0..y1-1.
std::set<uint8_t> colours_outside(const Decoded& d, int x1, int y1) {
    std::set<uint8_t> s;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The excluded rectangle always starts at the top left corner; a pixel counts once it
            // is past either edge.
            if (x >= x1 || y >= y1) s.insert(d.at(x, y));
        }
    }
    return s;
}

TEST(PictureBank, OffsetsAreTheRunningSumsOfTheRecordSizes) {
    build_picture_offsets();
    for (const PictureRecord& r : kRecords) EXPECT_EQ(picture_offsets[r.index], r.offset);
    // Closes the chain: the last record must end exactly at the size of the bank, 39,832 + 6,251 =
    // 46,083.
    EXPECT_EQ(kRecords[4].offset + kRecords[4].record_bytes, kPictureBankBytes);
}

// The fixed positions follow from the sizes: one lead byte, the CMAP tag at 1, its length at 5,
// 768 palette bytes from 9, the BODY tag at 777, its length at 781 and the packed pixels from 785.
TEST(PictureBank, RecordsHaveTheStoredLayout) {
    set_picture_bank();
    for (const PictureRecord& r : kRecords) {
        SCOPED_TRACE(int(r.index));
        const uint8_t* rec = picture_bank + r.offset;
        EXPECT_EQ(rec[0], 0xC8);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 1), 4), "CMAP");
        EXPECT_EQ(be32(rec + 5), 768u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 777), 4), "BODY");
        EXPECT_EQ(be32(rec + 781), r.body_bytes);
        EXPECT_EQ(785 + r.body_bytes, r.record_bytes);
    }
}

// Walks a body as a paint program's reader would: runs never cross the end of a 320-byte row,
// no-op bytes only sit between rows, and the last row ends exactly at the end of the chunk.
TEST(PictureBank, BodiesArePackedRowByRowAndFillTheirChunks) {
    set_picture_bank();
    for (const PictureRecord& r : kRecords) {
        SCOPED_TRACE(int(r.index));
        const uint8_t* body = picture_bank + r.offset + 785;
        uint32_t in = 0;
        int rows = 0;
        for (; rows < 200 && in < r.body_bytes; ++rows) {
            // No-op bytes are accepted before every row but the first, so the body has to open
            // with a real control byte.
            if (rows > 0) {
                while (in < r.body_bytes && body[in] == 0x80) ++in;
            }
            int x = 0;
            while (x < 320) {
                ASSERT_LT(in, r.body_bytes) << "row " << rows;
                // The control byte is signed: 0 to 127 announce that many plus one literal bytes,
                // and negative values repeat the next byte 1 - c times. 0x81 is -127 and gives 128
                // pixels.
                const int8_t c = int8_t(body[in++]);
                ASSERT_NE(c, -128) << "no-op inside row " << rows;
                const int n = c >= 0 ? c + 1 : 1 - c;
                in += c >= 0 ? uint32_t(n) : 1;
                x += n;
            }
            // A run that overshoots leaves x above 320, which ends the inner loop and fails here.
            ASSERT_EQ(x, 320) << "a run crosses the end of row " << rows;
        }
        EXPECT_EQ(rows, 200);
        // Nothing is skipped after row 199, so even one padding no-op at the end of the chunk
        // fails.
        EXPECT_EQ(in, r.body_bytes);
    }
}

// Passing the exact record size shows that the decoder needs nothing from the record behind it;
// one byte less has to fail, and a cut record reports the same code as a missing tag.
TEST(PictureBank, EachRecordDecodesFromExactlyItsOwnBytes) {
    set_picture_bank();
    fade_first = 0;
    fade_count = 256;
    for (const PictureRecord& r : kRecords) {
        SCOPED_TRACE(int(r.index));
        std::vector<uint8_t> pixels(kPicturePixels);
        uint8_t palette[768];
        const uint8_t* rec = picture_bank + r.offset;
        EXPECT_EQ(decode_picture(rec, palette, pixels.data(), r.record_bytes), 0);
        // One byte fewer leaves the last pixel undecoded.
        EXPECT_EQ(decode_picture(rec, palette, pixels.data(), r.record_bytes - 1),
                  kPictureTagMissing);
        EXPECT_EQ(load(r.index).result, 0);
    }
}

// Any colour outside 0 and 176 to 223 fails, so a redrawn title card must stay within that range.
TEST(PictureBank, TitleCardUsesColourZeroAndTheKeptRange) {
    const Decoded d = load(0);
    for (uint8_t c : colours_in(d, 0, 0, 320, 200)) {
        EXPECT_TRUE(c == 0 || (c >= 176 && c <= 223)) << int(c);
    }
    EXPECT_GT(colours_in(d, 0, 0, 320, 200).size(), 24u);  // shaded, not a test pattern
}

TEST(PictureBank, InitialHasFifteenColoursInItsCorner) {
    const Decoded d = load(1);
    const std::set<uint8_t> all = colours_in(d, 0, 0, 320, 200);
    EXPECT_EQ(all.size(), 15u);
    for (uint8_t c : all) EXPECT_TRUE(c >= 18 && c <= 198) << int(c);
    // Everything beyond the top left 100 by 100 pixels is the background colour 18, which is also
    // the lowest colour allowed.
    EXPECT_EQ(colours_outside(d, 100, 100), std::set<uint8_t>{18});
}

TEST(PictureBank, RoseStaysInItsCornerAndShowsNoColourZeroOnItsTile) {
    const Decoded d = load(2);
    for (uint8_t c : colours_in(d, 0, 0, 320, 200)) EXPECT_LE(c, 13) << int(c);
    // The drawing may reach 101 by 104 pixels, slightly more than the 100 by 100 tile checked
    // next.
    EXPECT_EQ(colours_outside(d, 101, 104), std::set<uint8_t>{0});
    // The tile starts at row 2. Colour 0 is what surrounds the drawing, so its absence here means
    // the tile is fully covered.
    EXPECT_EQ(colours_in(d, 0, 2, 100, 102).count(0), 0u);
    // The sixth scene fills its background with colour 16 and calls it black.
    EXPECT_EQ(d.entry(16), (std::array<int, 3>{0, 0, 0}));
}

// Clearing bit 5 turns colour 33 into 1 and 47 into 15, so entries 0 to 15 must hold darker
// versions of 32 to 47. The background colour 16 has that bit clear already and does not change.
TEST(PictureBank, GreetingsCardShadowsByClearingBitFive) {
    const Decoded d = load(3);
    const std::set<uint8_t> used = colours_in(d, 0, 0, 320, 200);
    EXPECT_EQ(used.size(), 13u);
    for (uint8_t c : used) EXPECT_TRUE(c == 16 || (c >= 32 && c <= 47)) << int(c);
    EXPECT_EQ(d.entry(16), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(d.entry(33), (std::array<int, 3>{62, 63, 41}));
    EXPECT_EQ(d.entry(1), (std::array<int, 3>{37, 39, 25}));
    for (int k = 0; k < 16; ++k) {
        const auto lit = d.entry(32 + k), dark = d.entry(k);
        for (int c = 0; c < 3; ++c) EXPECT_LE(dark[size_t(c)], lit[size_t(c)]) << k;
        // Pairs the picture does not use may be equal; for used ones the shadow has to be really
        // darker, or it could not be seen.
        if (used.count(uint8_t(32 + k))) {
            EXPECT_LT(dark[0] + dark[1] + dark[2], lit[0] + lit[1] + lit[2]) << k;
        }
    }
}

TEST(PictureBank, LeavesUseTheHeadsOfSevenShadeRuns) {
    const Decoded d = load(4);
    // Only multiples of 32 appear in the drawing, each the head of a 32-colour run. Adding 0 to 31
    // to such a pixel walks its run from bright to black.
    for (uint8_t c : colours_in(d, 0, 0, 101, 101)) {
        EXPECT_TRUE(c % 32 == 0 && c >= 32 && c <= 224) << int(c);
    }
    // 255 is the end of the seventh run, 224 + 31, and therefore black like the end of every run.
    EXPECT_EQ(colours_outside(d, 101, 101), std::set<uint8_t>{255});
    for (int k = 0; k < 32; ++k) EXPECT_EQ(d.entry(k), (std::array<int, 3>{0, 0, 0})) << k;
    for (int run = 0; run < 7; ++run) {
        const int first = 32 + 32 * run;
        const auto head = d.entry(first);
        EXPECT_GE(std::max({head[0], head[1], head[2]}), 40) << "run " << run << " starts bright";
        EXPECT_EQ(d.entry(first + 31), (std::array<int, 3>{0, 0, 0})) << "run " << run;
        for (int s = 1; s < 32; ++s) {
            const auto a = d.entry(first + s - 1), b = d.entry(first + s);
            // No component may rise from one shade to the next, so a larger offset never looks
            // brighter.
            for (int c = 0; c < 3; ++c) EXPECT_LE(b[size_t(c)], a[size_t(c)]) << first + s;
        }
    }
}

TEST(PictureBank, GeneratorRebuildsTheCommittedBank) {
    // The process number keeps test runs at the same time from writing into one another's
    // directory.
    const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                      ("unchained-pictures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(out);
    const std::string command = std::string(UNCHAINED_BINARY_DIR "/make_pictures ") + out.string() +
                                " > " + (out / "log.txt").string();
    // If the generator fails, the test returns here and leaves the directory with log.txt in place
    // for a look at its messages.
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto read = [](const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    };
    const std::vector<uint8_t> made = read(out / "pictures.bin");
    const std::vector<uint8_t> committed = read(UNCHAINED_SOURCE_DIR "/data/pictures.bin");
    // A file that cannot be opened reads as empty, so this size check also catches output that was
    // never written.
    EXPECT_EQ(made.size(), size_t(kPictureBankBytes));
    EXPECT_TRUE(made == committed) << "regenerate with make_pictures data docs/pictures";
    std::filesystem::remove_all(out);
}

}  // namespace
