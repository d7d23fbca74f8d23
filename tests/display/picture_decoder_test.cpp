// The picture decoder on small hand-made records: both palette modes, the tag searches, the
// ByteRun1 controls, and records that are cut short or would overrun the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "core/state.h"
#include "display/palette.h"
#include "display/picture.h"
#include "pc/pc.h"
#include "platform/vga.h"
#include "tests/support/test_machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends to the record under construction, so the order of the calls is the order of the bytes.
void put(Bytes& b, std::initializer_list<uint8_t> bytes) {
    for (const uint8_t v : bytes) b.push_back(v);
}
// Copies just the four letters; the terminating zero of the string must not get into the record.
void put_tag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}

// A record whose palette entry k is (k, k + 1, k + 2) times 4 and whose body is given.
Bytes record_with(const Bytes& body) {
    Bytes r;
    put(r, {0xC8});
    put_tag(r, "CMAP");
    // 768 with the highest byte first, the size of the palette that follows.
    put(r, {0, 0, 3, 0});
    for (int k = 0; k < 256; ++k) {
        // Stores the 6-bit value in the upper bits and sets the two lowest. Entry 17, component 1
        // is 18 << 2 | 3 = 75, and a decoder that drops two bits gets 18 back.
        for (int c = 0; c < 3; ++c) r.push_back(uint8_t(((k + c) & 63) << 2 | 3));
    }
    put_tag(r, "BODY");
    // The body length is left at zero, yet these records decode: the end comes from the size
    // passed in, not from this field.
    put(r, {0, 0, 0, 0});
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

// 500 repeat runs of 128 bytes: 64,000 pixels of value v.
Bytes flat_body(uint8_t v) {
    Bytes b;
    for (int i = 0; i < 500; ++i) put(b, {0x81, v});
    return b;
}

// Gives each test a guarded picture, a marked palette and the full colour range.
struct Decoder : ::testing::Test {
    // Guard bytes on both sides of the picture catch writes outside it.
    std::vector<uint8_t> canvas = std::vector<uint8_t>(kPicturePixels + 64, 0xAA);
    // Initialised from canvas, which therefore has to be declared first.
    uint8_t* pixels = canvas.data() + 32;
    std::array<uint8_t, 800> palette{};
    void SetUp() override {
        // 0xEE is above 63 and so can never be a delivered 6-bit component.
        palette.fill(0xEE);
        fade_first = 0;
        fade_count = 256;
    }
    // A null palette pointer selects direct mode, where the colours go to the VGA instead of a
    // buffer.
    uint8_t decode(const Bytes& r, bool buffer_mode = true) {
        return decode_picture(r.data(), buffer_mode ? palette.data() : nullptr, pixels,
                              uint32_t(r.size()));
    }
    bool guards_intact() const {
        return std::all_of(canvas.begin(), canvas.begin() + 32,
                           [](uint8_t v) { return v == 0xAA; }) &&
               std::all_of(canvas.end() - 32, canvas.end(), [](uint8_t v) { return v == 0xAA; });
    }
};

// The buffer starts with record entry 17, not entry 0, and receives 239 * 3 = 717 bytes; byte 717
// must keep its mark.
TEST_F(Decoder, BufferModeTakesTheRangeFromItsFirstEntry) {
    fade_first = 17;
    fade_count = 239;
    ASSERT_EQ(decode(record_with(flat_body(5))), 0);
    for (int i = 0; i < 717; ++i) {
        const int entry = 17 + i / 3, component = i % 3;
        ASSERT_EQ(palette[size_t(i)], (entry + component) & 63) << i;
    }
    EXPECT_EQ(palette[717], 0xEE);
    EXPECT_TRUE(std::all_of(pixels, pixels + kPicturePixels, [](uint8_t v) { return v == 5; }));
}

// Unlike buffer mode, this always starts at record entry 0 and places it at register fade_first.
// With first 200 and count 3, record entries 0 to 2 land in registers 200 to 202.
TEST_F(Decoder, DirectModeSendsEntriesFromZeroToTheRangeStart) {
    struct Case {
        uint16_t first, count;
    };
    // Count 0 sends no colours but still decodes the pixels. 0x1F0 shows that only the low byte of
    // the start is used: the two entries go to 240 and 241.
    for (const Case c : {Case{0, 0}, Case{200, 3}, Case{1, 255}, Case{0x1F0, 2}}) {
        test::TestMachine tm;
        // Gives every register a known colour, so those outside the range can be checked as
        // untouched.
        for (int k = 0; k < 256; ++k) set_dac_entry(uint8_t(k), 63, 0, 63);
        fade_first = c.first;
        fade_count = c.count;
        std::fill(pixels, pixels + kPicturePixels, 0);
        ASSERT_EQ(decode(record_with(flat_body(9)), false), 0) << c.first << " " << c.count;
        const auto& dac = tm.machine.vga().dac();
        for (int k = 0; k < 256; ++k) {
            // Undoes the shift by the range start; adding 256 keeps the remainder from going
            // negative for registers below it.
            const int from = (k - (c.first & 0xFF) + 256) % 256;  // record entry shown at k
            const bool written = from < c.count;
            for (int comp = 0; comp < 3; ++comp) {
                const int want = written ? (from + comp) & 63 : (comp == 1 ? 0 : 63);
                ASSERT_EQ(dac[size_t(k) * 3 + size_t(comp)], want)
                    << "first " << c.first << " count " << c.count << " entry " << k;
            }
        }
        EXPECT_EQ(pixels[0], 9);
        EXPECT_EQ(pixels[kPicturePixels - 1], 9);
    }
}

TEST_F(Decoder, ControlBytesCopyRepeatAndSkip) {
    Bytes body;
    put(body, {0x02, 7, 8, 9});  // literal of 3
    put(body, {0xFE, 4});        // repeat 4 three times
    put(body, {0x80});           // no-op: consumes no data byte
    put(body, {0x00, 6});        // literal of 1
    put(body, {0x80, 0x80});
    for (int i = 0; i < 499; ++i) put(body, {0x81, 1});
    put(body, {0x80 + 8, 2});  // 1 - (-120) = 121 bytes: 7 + 63,872 + 121 = 64,000
    ASSERT_EQ(decode(record_with(body)), 0);
    const uint8_t head[] = {7, 8, 9, 4, 4, 4, 6, 1};
    EXPECT_TRUE(std::equal(head, head + 8, pixels));
    // The last run covers 121 pixels, so this is the final pixel of the one before it.
    EXPECT_EQ(pixels[kPicturePixels - 122], 1);
    EXPECT_EQ(pixels[kPicturePixels - 121], 2);
    EXPECT_TRUE(guards_intact());
}

TEST_F(Decoder, MissingTagsGive255) {
    struct Case {
        const char* name;
        size_t corrupt_at;  // first byte of the tag to break
        bool palette_delivered;
    };
    // The tags are looked for in order: breaking CMAP stops everything, while breaking BODY comes
    // too late to hold back the palette.
    for (const Case c : {Case{"CMAP", 1, false}, Case{"BODY", 777, true}}) {
        Bytes r = record_with(flat_body(3));
        r[c.corrupt_at] = 'x';
        palette.fill(0xEE);
        std::fill(pixels, pixels + kPicturePixels, 0x55);
        EXPECT_EQ(decode(r), kPictureTagMissing) << c.name;
        EXPECT_TRUE(
            std::all_of(pixels, pixels + kPicturePixels, [](uint8_t v) { return v == 0x55; }))
            << c.name << ": pixels untouched";
        EXPECT_EQ(palette[3] != 0xEE, c.palette_delivered) << c.name;
    }
}

TEST_F(Decoder, TagSearchGivesUpAfter64000Positions) {
    const Bytes r = record_with(flat_body(3));
    // Positions count from 0, so 63,999 is the 64,000th and last one tried.
    for (const size_t lead : {size_t(63999), size_t(64000)}) {
        Bytes padded(lead, 0);  // "CMAP" lands at position lead
        // Leaves out the record's lead byte, which would otherwise push the tag one position
        // further.
        padded.insert(padded.end(), r.begin() + 1, r.end());
        EXPECT_EQ(decode(padded), lead < 64000 ? 0 : kPictureTagMissing) << lead;
    }
}

TEST_F(Decoder, RunsPastTheLastPixelAreCutThere) {
    // 64 pixels are left and both tails supply 128, one as literals and one as a repeat. The
    // surplus is dropped without an error.
    for (const Bytes& tail : {Bytes{0x7F}, Bytes{0x81, 7}}) {
        Bytes body;
        for (int i = 0; i < 499; ++i) put(body, {0x81, 1});
        put(body, {0xC1, 1});  // 64 more: 63,936
        body.insert(body.end(), tail.begin(), tail.end());
        if (tail[0] == 0x7F) body.insert(body.end(), 128, 7);  // a literal of 128
        ASSERT_EQ(decode(record_with(body)), 0);
        EXPECT_EQ(pixels[kPicturePixels - 1], 7);
        EXPECT_TRUE(guards_intact());
    }
}

TEST_F(Decoder, RecordsCutShortStopAtTheirEnd) {
    // Each record is cut inside its last run; the bytes behind the cut would complete it and
    // must not be read.
    struct Case {
        // Names the case in failure messages.
        const char* what;
        Bytes last_run;
        size_t keep;  // bytes of last_run inside the record
    };
    const Case cases[] = {
        {"control byte missing", {0x81, 4}, 0},
        {"repeat value missing", {0x81, 4}, 1},
        {"literal cut short", Bytes(129, 4), 60},
    };
    for (Case c : cases) {
        // The list fills all 129 bytes with 4; the first becomes the control byte for 128
        // literals. The loop works on a copy, so the table itself stays const.
        if (c.last_run.size() == 129) c.last_run[0] = 0x7F;
        Bytes body;
        for (int i = 0; i < 499; ++i) put(body, {0x81, 1});
        body.insert(body.end(), c.last_run.begin(), c.last_run.end());
        const Bytes full = record_with(body);
        std::fill(pixels, pixels + kPicturePixels, 0);
        // Drops the last run from the size and adds back the part kept, while the buffer still
        // holds all of it.
        const uint32_t cut = uint32_t(full.size() - c.last_run.size() + c.keep);
        EXPECT_EQ(decode_picture(full.data(), palette.data(), pixels, cut), kPictureTagMissing)
            << c.what;
        // The 499 full runs give 63,872 pixels. Keeping 60 bytes of the literal means one control
        // byte and 59 pixels, so decoding stops after 63,931.
        const size_t decoded = 499 * 128 + (c.keep > 1 ? c.keep - 1 : 0);
        EXPECT_EQ(pixels[decoded - 1], c.keep > 1 ? 4 : 1) << c.what;
        EXPECT_EQ(pixels[decoded], 0) << c.what << ": nothing decoded behind the cut";
        // The same bytes with their full size decode, so the cut alone caused the failure.
        EXPECT_EQ(decode(full), 0) << c.what;
    }
    // A palette that the record cannot hold is not delivered.
    const Bytes r = record_with(flat_body(2));
    palette.fill(0xEE);
    // Nine bytes lead up to the palette and only 700 of its 768 follow.
    EXPECT_EQ(decode_picture(r.data(), palette.data(), pixels, 9 + 700), kPictureTagMissing);
    EXPECT_EQ(palette[0], 0xEE);
}

}  // namespace
