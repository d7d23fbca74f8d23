// The five embedded pictures: records of a palette chunk and a ByteRun1 pixel body, and the
// decoder that unpacks one into a 64,000-byte linear buffer.
#pragma once
#include <cstdint>

constexpr uint16_t kPictureCount = 5;
constexpr uint32_t kPictureBankBytes = 46083;
constexpr uint32_t kPicturePixels = 64000;  // 320 x 200, one colour index per byte
constexpr uint8_t kPictureTagMissing = 255;

// Record sizes in bank order; picture_offsets are their running sums.
constexpr uint32_t kPictureRecordBytes[kPictureCount] = {12250, 6044, 8039, 13499, 6251};

extern const uint8_t* picture_bank;
extern uint32_t picture_offsets[kPictureCount];

// The main line points picture_bank at the embedded records and builds picture_offsets.
void set_picture_bank();
void build_picture_offsets();

// Decodes picture index of the bank. The palette goes to palette_out (buffer mode) or, when
// palette_out is null, straight to the DAC (direct mode); fade_first and fade_count choose the
// entries. Returns 0, or 255 when a tag is missing, the record is cut short or index is not 0..4.
uint8_t load_picture(uint8_t* destination, uint8_t* palette_out, uint8_t index);

// Decodes one record of which record_length bytes are readable. No read goes past them and no
// write past the 64,000 bytes of destination; a record that ends before its pixels are complete
// gives 255 with the pixels decoded so far left in destination.
uint8_t decode_picture(const uint8_t* record, uint8_t* palette_out, uint8_t* destination,
                       uint32_t record_length);
