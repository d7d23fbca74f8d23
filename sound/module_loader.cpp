// load_module: reads a tracker module from any offset of any file, converts its patterns to
// the player's cells and places the sample data where the chosen device plays it from.
#include <cstdint>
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
LoadReport load_report;

namespace {

constexpr uint32_t kSignatureOffset = 1080;
constexpr uint32_t kHeaderBytes = 30;
constexpr uint32_t kLongestSample = 65534;  // 32767 words: the most a 16-bit byte count holds
constexpr uint32_t kTransferBytes = 65550;
constexpr uint32_t kFirstCardSample = 16;  // on-board bytes 0..15 stay zero
constexpr uint32_t kTitleBytes = 20;
constexpr uint32_t kSampleNameBytes = 22;
// The 15-sample form has no signature to recognise it by; these bounds keep other files out.
constexpr uint8_t kOldestLongestSong = 128;
constexpr uint8_t kOldestPatterns = 64;

// Finetune-0 periods of notes 1..36, which the cells are converted to.
constexpr uint16_t kNotePeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                       428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                       214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

struct Signature {
    const char* text;
    uint16_t channels;
};
constexpr Signature kSignatures[] = {
    {"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}, {"FLT8", 8}};

// Everything allocated by the load in progress, so that a refused module leaves nothing behind.
FarPtr load_blocks[256 + 2 * kMaxSamples + 2];
uint16_t load_block_count = 0;

// The module's bytes read so far, and how many it needs as far as the headers tell yet.
uint32_t bytes_read = 0;
uint32_t bytes_expected = 0;

FarPtr load_alloc(uint32_t bytes) {
    FarPtr block = dos_alloc(bytes);
    if (far_is_null(block)) {
        load_report.fault = LoadFault::out_of_memory;
    } else {
        load_blocks[load_block_count++] = block;
    }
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
    forget_module();
    return 0;
}

bool read_exact(int handle, void* destination, uint32_t count) {
    const uint32_t got = dos_read(handle, destination, count);
    bytes_read += got;
    if (got == count) return true;
    load_report.fault = LoadFault::truncated;
    load_report.at_byte = bytes_read;
    load_report.expected =
        bytes_expected > bytes_read ? bytes_expected : bytes_read + (count - got);
    return false;
}

uint16_t refuse_because(int handle, LoadFault fault, const char* what = "") {
    load_report.fault = fault;
    load_report.what = what;
    return refuse(handle);
}

bool printable_or_zero(const uint8_t* text, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (text[i] != 0 && (text[i] < 0x20 || text[i] > 0x7E)) return false;
    }
    return true;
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

// What the headers say the module needs: header, patterns and the samples' file lengths.
uint32_t module_bytes(uint32_t header_bytes, uint16_t pattern_bytes) {
    uint32_t total = header_bytes + uint32_t(pattern_count) * pattern_bytes;
    for (uint16_t i = 0; i < sample_count; ++i) total += sample_table[i].length;
    return total;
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

void forget_module() {
    for (SampleEntry& s : sample_table) s = SampleEntry{};
    for (FarPtr& p : pattern_table) p = FarPtr{};
    song_length = 0;
    pattern_count = 0;
    channel_count = 4;
    sample_count = 31;
}

uint16_t signature_channels(const char* four_bytes) {
    for (const Signature& known : kSignatures) {
        if (is_signature(four_bytes, known.text)) return known.channels;
    }
    return 0;
}

uint16_t load_module(const char* path, uint32_t offset) {
    load_report = LoadReport{};
    if (device_code == kDeviceNone) return 1;
    load_block_count = 0;
    bytes_read = 0;
    const int handle = dos_open(path);
    if (handle < 0) {
        load_report.system_error = -handle;
        return refuse_because(handle, LoadFault::cannot_open);
    }

    char signature[5] = {};
    // A module so near the end of the 32-bit range has no room for a signature.
    const bool room = offset <= UINT32_MAX - kSignatureOffset;
    if (!room || !dos_seek(handle, offset + kSignatureOffset) ||
        !read_exact(handle, signature, 4)) {
        signature[0] = 0;
    }
    load_report = LoadReport{};
    bytes_read = 0;
    const uint16_t channels = signature_channels(signature);
    sample_count = channels != 0 ? 31 : 15;
    channel_count = channels != 0 ? channels : 4;
    const bool oldest_form = channels == 0;
    const uint32_t header_bytes =
        kTitleBytes + sample_count * kHeaderBytes + 2 + sizeof order_list + (oldest_form ? 0 : 4);
    bytes_expected = header_bytes;

    uint8_t title[kTitleBytes];
    if (!dos_seek(handle, offset)) return refuse_because(handle, LoadFault::not_seekable);
    if (!read_exact(handle, title, sizeof title)) return refuse(handle);
    if (oldest_form && !printable_or_zero(title, sizeof title)) {
        return refuse_because(handle, LoadFault::implausible, "the title is not text");
    }

    const FarPtr headers = load_alloc(sample_count * kHeaderBytes);
    if (far_is_null(headers)) return refuse(handle);
    uint8_t* header_bytes_read = far_address(headers);
    if (!read_exact(handle, header_bytes_read, sample_count * kHeaderBytes)) return refuse(handle);
    for (SampleEntry& s : sample_table) s = SampleEntry{};
    for (uint16_t i = 0; i < sample_count; ++i) {
        const uint8_t* header = header_bytes_read + i * kHeaderBytes;
        if (oldest_form && !printable_or_zero(header, kSampleNameBytes)) {
            return refuse_because(handle, LoadFault::implausible, "a sample name is not text");
        }
        if (!read_sample_header(header, sample_table[i], !oldest_form)) {
            load_report.sample = uint16_t(i + 1);
            return refuse_because(handle, LoadFault::sample_too_long);
        }
    }
    load_free(headers);

    uint8_t song[2];
    if (!read_exact(handle, song, 2)) return refuse(handle);
    if (song[0] == 0) return refuse_because(handle, LoadFault::song_length_zero);
    if (oldest_form && song[0] > kOldestLongestSong) {
        return refuse_because(handle, LoadFault::implausible,
                              "the song is longer than 128 positions");
    }
    if (!read_exact(handle, order_list, sizeof order_list)) return refuse(handle);
    if (!oldest_form && !read_exact(handle, signature, 4)) return refuse(handle);
    // The order list holds 128 positions; a longer song would play past it.
    song_length = song[0] > 128 ? 128 : song[0];

    uint8_t highest = 0;
    for (uint8_t entry : order_list) highest = entry > highest ? entry : highest;
    // Pattern 255 would make the 8-bit count wrap to 0.
    if (highest == 255) return refuse_because(handle, LoadFault::order_entry_255);
    if (oldest_form && highest >= kOldestPatterns) {
        return refuse_because(handle, LoadFault::implausible, "an order entry is 64 or more");
    }
    pattern_count = uint8_t(highest + 1);
    const uint16_t pattern_bytes = uint16_t(channel_count * kRowsPerPattern * kCellBytes);
    bytes_expected = module_bytes(header_bytes, pattern_bytes);
    if (oldest_form) {
        const int64_t file_length = dos_file_length(handle);
        if (file_length < 0 || int64_t(offset) + bytes_expected > file_length) {
            return refuse_because(handle, LoadFault::implausible,
                                  "the samples run past the end of the file");
        }
    }
    for (FarPtr& p : pattern_table) p = FarPtr{};
    for (uint16_t i = 0; i < pattern_count; ++i) {
        pattern_table[i] = load_alloc(pattern_bytes);
        if (far_is_null(pattern_table[i])) return refuse(handle);
        if (!read_exact(handle, far_address(pattern_table[i]), pattern_bytes))
            return refuse(handle);
    }

    if (device_code == kDeviceGravis) {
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
