// load_module: reads a tracker module from any offset of any file, converts its patterns to
// the player's cells and places the sample data where the chosen device plays it from.
#include <cstring>

#include "sound/gus.h"
#include "sound/module.h"
#include "sound/sound.h"

SampleEntry sample_table[kMaxSamples];
uint16_t sample_count = 31;
uint16_t channel_count = 4;
uint8_t song_length = 0;
uint8_t order_list[128];
uint8_t pattern_count = 0;
FarPtr pattern_table[256];

namespace {

constexpr uint32_t kSignatureOffset = 1080;
constexpr uint32_t kHeaderBytes = 30;
constexpr uint32_t kLongestSample = 65534;  // 32767 words: the most a 16-bit byte count holds
constexpr uint32_t kTransferBytes = 65550;
constexpr uint32_t kFirstCardSample = 16;   // on-board bytes 0..15 stay zero

// Finetune-0 periods of notes 1..36, which the cells are converted to.
constexpr uint16_t kNotePeriods[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

struct Signature {
    const char* text;
    uint16_t channels;
};
constexpr Signature kSignatures[] = {{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}, {"FLT8", 8}};

// Everything allocated by the load in progress, so that a refused module leaves nothing behind.
FarPtr load_blocks[256 + 2 * kMaxSamples + 2];
uint16_t load_block_count = 0;

FarPtr load_alloc(uint32_t bytes) {
    FarPtr block = dos_alloc(bytes);
    if (!far_is_null(block)) load_blocks[load_block_count++] = block;
    return block;
}

void load_free(FarPtr block) {
    for (uint16_t i = 0; i < load_block_count; ++i) {
        if (load_blocks[i].segment == block.segment) {
            dos_free(block);
            load_blocks[i] = load_blocks[--load_block_count];
            return;
        }
    }
}

uint16_t refuse(int handle) {
    if (handle >= 0) dos_close(handle);
    while (load_block_count > 0) dos_free(load_blocks[--load_block_count]);
    for (SampleEntry& s : sample_table) s = SampleEntry{};
    for (FarPtr& p : pattern_table) p = FarPtr{};
    song_length = 0;
    pattern_count = 0;
    channel_count = 4;
    sample_count = 31;
    return 0;
}

bool read_exact(int handle, void* destination, uint32_t count) {
    return dos_read(handle, destination, count) == count;
}

uint16_t big_endian(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

bool is_signature(const char* found, const char* known) {
    for (int i = 0; i < 4; ++i) {
        char a = found[i], b = known[i];
        if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

uint8_t note_of_period(uint16_t period) {
    if (period == 0) return 0;
    for (uint8_t n = 0; n < 36; ++n) {
        if (kNotePeriods[n] <= period) return uint8_t(n + 1);
    }
    return 0;
}

// Fills one sample_table entry from its 30-byte header. Loops that run past the sample are
// cut to its end; a loop that starts at or past the end is no loop.
bool read_sample_header(const uint8_t* header, SampleEntry& s, bool loops_in_words) {
    const uint32_t words = big_endian(header + 22);
    if (words * 2 > kLongestSample) return false;
    const uint32_t length = words * 2;
    const uint32_t scale = loops_in_words ? 2 : 1;
    uint32_t loop_start = big_endian(header + 26) * scale;
    uint32_t loop_length = big_endian(header + 28) * scale;
    if (loop_start > length) loop_start = length;
    if (loop_start + loop_length > length) loop_length = length - loop_start;

    s = SampleEntry{};
    s.length = uint16_t(length);
    s.finetune = header[24] & 0x0F;  // the format's finetune is a nibble; the high bits are unused
    s.default_volume = header[25] > 63 ? 64 : header[25];
    s.loop_start = uint16_t(loop_start);
    s.loop_length = uint16_t(loop_length);
    s.looped = loop_length >= 3 ? 1 : 0;
    return true;
}

// Main memory: the sample's last byte goes to offset 65535 of a 64 KB window, so the mixer's
// 16-bit position overflows exactly when it passes the end.
bool place_in_main_memory(int handle, SampleEntry& s) {
    if (s.length == 0) {
        s.default_volume = 0;
        s.looped = 0;
        return true;
    }
    const uint32_t file_length = s.length;
    if (s.looped) s.length = uint16_t(s.loop_start + s.loop_length);

    const FarPtr block = load_alloc(uint32_t(s.length) + 32);
    if (far_is_null(block)) return false;
    s.start_offset = uint16_t(65536 - s.length);
    // The window's base paragraph lies below the block so that the first data byte falls
    // between block + 16 and block + 31; the 32 extra bytes cover the shift.
    const uint16_t window = uint16_t(block.segment + 1 - s.start_offset / 16);
    s.data_window = FarPtr{window, 0};
    if (!read_exact(handle, far_address(FarPtr{window, s.start_offset}), s.length)) return false;

    const uint32_t rest = file_length - s.length;
    if (rest > 0) {
        const FarPtr unplayed = load_alloc(rest);
        if (far_is_null(unplayed)) return false;
        if (!read_exact(handle, far_address(unplayed), rest)) return false;
    }
    return true;
}

// On-board memory: one sample behind the other from address 16, with one extra byte behind
// a looping sample that repeats its loop's first byte.
bool place_on_card(int handle, FarPtr transfer, uint32_t& next_free) {
    const FarPtr window{uint16_t(transfer.segment + 1), 0};
    uint8_t* data = far_address(window);
    for (uint16_t i = 0; i < sample_count; ++i) {
        SampleEntry& s = sample_table[i];
        if (s.length == 0) {
            // Nothing on the card: the voice plays the zero byte at address 0 and stops.
            s.looped = 0;
            s.card_start = s.card_loop_start = s.card_end = 0;
            continue;
        }
        if (!read_exact(handle, data, s.length)) return false;
        gus_upload(window, next_free, s.length);
        s.card_start = next_free;
        next_free += s.length;
        if (!s.looped) {
            s.card_loop_start = s.card_start;
            s.card_end = s.card_start + s.length - 1;
        } else {
            gus_poke(next_free, data[s.loop_start]);
            next_free += 1;
            s.card_loop_start = s.card_start + s.loop_start - 1;
            s.card_end = s.card_loop_start + s.loop_length;
        }
    }
    return true;
}

void convert_pattern(uint8_t* cells, uint16_t cell_total) {
    for (uint16_t i = 0; i < cell_total; ++i) {
        uint8_t* c = cells + i * kCellBytes;
        const uint16_t period = uint16_t(((c[0] & 0x0F) << 8) | c[1]);
        const uint8_t sample = uint8_t((c[0] & 0x10) | (c[2] >> 4));
        const uint8_t effect = c[2] & 0x0F;
        c[0] = sample;
        c[1] = note_of_period(period);
        c[2] = effect;
    }
}

}  // namespace

uint16_t load_module(const char* path, uint32_t offset) {
    if (device_code == 0) return 1;
    load_block_count = 0;
    const int handle = dos_open(path);
    if (handle < 0) return refuse(handle);

    char signature[5] = {};
    if (!dos_seek(handle, offset + kSignatureOffset) || !read_exact(handle, signature, 4)) {
        signature[0] = 0;
    }
    sample_count = 15;
    channel_count = 4;
    for (const Signature& known : kSignatures) {
        if (is_signature(signature, known.text)) {
            sample_count = 31;
            channel_count = known.channels;
            break;
        }
    }

    char title[20];
    if (!dos_seek(handle, offset) || !read_exact(handle, title, sizeof title)) return refuse(handle);

    const FarPtr headers = load_alloc(sample_count * kHeaderBytes);
    if (far_is_null(headers)) return refuse(handle);
    uint8_t* header_bytes = far_address(headers);
    if (!read_exact(handle, header_bytes, sample_count * kHeaderBytes)) return refuse(handle);
    for (SampleEntry& s : sample_table) s = SampleEntry{};
    for (uint16_t i = 0; i < sample_count; ++i) {
        if (!read_sample_header(header_bytes + i * kHeaderBytes, sample_table[i], sample_count == 31)) {
            return refuse(handle);
        }
    }
    load_free(headers);

    uint8_t song[2];
    if (!read_exact(handle, song, 2) || song[0] == 0) return refuse(handle);
    if (!read_exact(handle, order_list, sizeof order_list)) return refuse(handle);
    if (sample_count == 31 && !read_exact(handle, signature, 4)) return refuse(handle);
    // The order list holds 128 positions; a longer song would play past it.
    song_length = song[0] > 128 ? 128 : song[0];

    uint8_t highest = 0;
    for (uint8_t entry : order_list) highest = entry > highest ? entry : highest;
    // Pattern 255 would make the 8-bit count wrap to 0.
    if (highest == 255) return refuse(handle);
    pattern_count = uint8_t(highest + 1);
    const uint16_t pattern_bytes = uint16_t(channel_count * kRowsPerPattern * kCellBytes);
    for (FarPtr& p : pattern_table) p = FarPtr{};
    for (uint16_t i = 0; i < pattern_count; ++i) {
        pattern_table[i] = load_alloc(pattern_bytes);
        if (far_is_null(pattern_table[i])) return refuse(handle);
        if (!read_exact(handle, far_address(pattern_table[i]), pattern_bytes)) return refuse(handle);
    }

    if (device_code == 3) {
        for (uint32_t a = 0; a < kFirstCardSample; ++a) gus_poke(a, 0);
        uint32_t next_free = kFirstCardSample;
        const FarPtr transfer = load_alloc(kTransferBytes);
        if (far_is_null(transfer)) return refuse(handle);
        if (!place_on_card(handle, transfer, next_free)) return refuse(handle);
        load_free(transfer);
    } else {
        for (uint16_t i = 0; i < sample_count; ++i) {
            if (!place_in_main_memory(handle, sample_table[i])) return refuse(handle);
        }
    }
    dos_close(handle);

    for (uint16_t i = 0; i < pattern_count; ++i) {
        convert_pattern(far_address(pattern_table[i]), uint16_t(channel_count * kRowsPerPattern));
    }
    load_block_count = 0;
    return 1;
}
