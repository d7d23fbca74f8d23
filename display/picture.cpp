// Picture records: "CMAP" with 256 RGB entries of 8 bits, then "BODY" with ByteRun1 pixels.
// The chunk lengths are never read; both tags are found by searching.
#include "display/picture.h"

#include <cstring>

#include "core/state.h"
#include "display/vga.h"
#include "pc/pc.h"

extern const uint8_t pictures_bin_data[kPictureBankBytes];

const uint8_t* picture_bank = nullptr;
uint32_t picture_offsets[kPictureCount] = {};

namespace {

constexpr uint32_t kTagSearchPositions = 64000;
constexpr uint32_t kTagAndLength = 8;
constexpr uint32_t kPaletteBytes = 768;

// Position of the tag's first byte at or after from, or -1. At most 64,000 positions are tried,
// and only those where the whole tag lies inside the record.
int64_t find_tag(const uint8_t* record, uint32_t record_length, uint32_t from, const char* tag) {
    for (uint32_t n = 0; n < kTagSearchPositions; ++n) {
        const uint64_t at = uint64_t(from) + n;
        if (at + 4 > record_length) return -1;
        if (std::memcmp(record + at, tag, 4) == 0) return int64_t(at);
    }
    return -1;
}

}  // namespace

void set_picture_bank() { picture_bank = pictures_bin_data; }

void build_picture_offsets() {
    uint32_t offset = 0;
    for (uint16_t i = 0; i < kPictureCount; ++i) {
        picture_offsets[i] = offset;
        offset += kPictureRecordBytes[i];
    }
}

uint8_t load_picture(uint8_t* destination, uint8_t* palette_out, uint8_t index) {
    if (index >= kPictureCount || picture_offsets[index] >= kPictureBankBytes) {
        return kPictureTagMissing;
    }
    // A record may be read up to the end of the bank, as the tag search may run on into the
    // records behind it.
    const uint32_t offset = picture_offsets[index];
    return decode_picture(picture_bank + offset, palette_out, destination,
                          kPictureBankBytes - offset);
}

uint8_t decode_picture(const uint8_t* record, uint8_t* palette_out, uint8_t* destination,
                       uint32_t record_length) {
    const int64_t cmap = find_tag(record, record_length, 0, "CMAP");
    if (cmap < 0) return kPictureTagMissing;
    const uint64_t palette = uint64_t(cmap) + kTagAndLength;
    const uint64_t first_byte = 3 * uint64_t(fade_first);
    const uint64_t count_bytes = 3 * uint64_t(fade_count);

    uint64_t position;
    if (palette_out != nullptr) {
        if (palette + first_byte + count_bytes > record_length) return kPictureTagMissing;
        for (uint64_t i = 0; i < count_bytes; ++i) {
            palette_out[i] = uint8_t(record[palette + first_byte + i] >> 2);
        }
        position = palette + kPaletteBytes;
    } else {
        if (palette + count_bytes > record_length) return kPictureTagMissing;
        port_out8(kDacWriteIndex, uint8_t(fade_first));  // only the low 8 bits reach the DAC
        for (uint64_t i = 0; i < count_bytes; ++i) {
            port_out8(kDacData, uint8_t(record[palette + i] >> 2));
        }
        // In direct mode the search for the pixels starts right behind the last entry sent.
        position = palette + count_bytes;
    }
    if (position > record_length) return kPictureTagMissing;

    const int64_t body = find_tag(record, record_length, uint32_t(position), "BODY");
    if (body < 0) return kPictureTagMissing;
    uint64_t in = uint64_t(body) + kTagAndLength;

    uint32_t out = 0;
    while (out < kPicturePixels) {
        if (in >= record_length) return kPictureTagMissing;
        const int8_t control = int8_t(record[in++]);
        if (control >= 0) {
            const uint32_t length = uint32_t(control) + 1;
            const uint64_t available = record_length - in;
            const uint32_t copy = length <= available ? length : uint32_t(available);
            // A run reaching past the last pixel is cut off there.
            const uint32_t room = kPicturePixels - out;
            std::memcpy(destination + out, record + in, copy < room ? copy : room);
            in += copy;
            out += copy < room ? copy : room;
            if (copy < length && out < kPicturePixels) return kPictureTagMissing;
        } else if (control != -128) {
            if (in >= record_length) return kPictureTagMissing;
            const uint32_t length = uint32_t(1 - control);
            const uint32_t room = kPicturePixels - out;
            const uint32_t fill = length < room ? length : room;
            std::memset(destination + out, record[in++], fill);
            out += fill;
        }
    }
    return 0;
}
