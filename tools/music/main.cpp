// make_music OUT.mod: writes the show's module.
#include <cstdio>
#include <cstring>
#include <exception>

#include "sound/player.h"
#include "tools/music/music.h"

namespace {

// High byte first, the order module files use for their 16-bit fields; bits above the low 16 are
// dropped.
void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// Fills exactly size bytes: short text is padded with zeros, longer text is cut, and text that
// fills the field gets no terminator.
void put_text(std::vector<uint8_t>& out, const std::string& text, size_t size) {
    for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

std::vector<uint8_t> build_module() {
    using namespace music;
    // 1084 is 20 for the title, 31 sample headers of 30, 2 + 128 for the order list and 4 for the
    // tag. Patterns add 20 * 64 * 4 * 4 = 20480, which leaves 58700 bytes for samples.
    const uint32_t header = 1084 + kPatterns * kRows * kChannels * 4;
    const std::vector<Sample> samples = make_samples(kModuleBytes - header);
    const std::vector<Pattern> patterns = make_patterns();
    const std::vector<uint8_t> order = make_order();

    std::vector<uint8_t> out;
    put_text(out, "unchained", 20);
    for (size_t i = 0; i < 31; ++i) {
        if (i < samples.size()) {
            const Sample& s = samples[i];
            put_text(out, s.name, 22);
            // Lengths and loop points are stored in 16-bit words, so the byte counts must be even.
            put16(out, uint32_t(s.data.size() / 2));
            out.push_back(0);
            out.push_back(s.volume);
            put16(out, s.loop_length ? s.loop_start / 2 : 0);
            // A loop length of one word marks a sample that does not loop.
            put16(out, s.loop_length ? s.loop_length / 2 : 1);
        } else {
            put_text(out, "", 22);
            put16(out, 0);
            out.push_back(0);
            out.push_back(0);
            put16(out, 0);
            put16(out, 1);
        }
    }
    out.push_back(uint8_t(order.size()));
    out.push_back(127);
    for (size_t i = 0; i < 128; ++i) out.push_back(i < order.size() ? order[i] : 0);
    put_text(out, "M.K.", 4);
    for (const Pattern& p : patterns) {
        for (const Cell& c : p) {
            // The finetune-0 row of the player's table: the period the loader turns back into
            // c.note.
            const uint16_t period = c.note ? uint16_t(period_table[c.note - 1]) : 0;
            // The sample number is split around the 12-bit period: sample 14 at period 428 (0x1AC)
            // with effect 12 gives 01 AC EC, then the parameter.
            out.push_back(uint8_t((c.sample & 0xF0) | (period >> 8)));
            out.push_back(uint8_t(period));
            out.push_back(uint8_t(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
            out.push_back(c.parameter);
        }
    }
    // Sample data carries no offsets, so it must follow in header order without gaps.
    for (const Sample& s : samples) {
        for (int8_t v : s.data) out.push_back(uint8_t(v));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_music OUT.mod\n");
        return 2;
    }
    try {
        const std::vector<uint8_t> module = build_module();
        // Checked before the file is opened, so a wrong size leaves an existing file untouched.
        if (module.size() != music::kModuleBytes) {
            std::fprintf(stderr, "make_music: module is %zu bytes, not %u\n", module.size(),
                         music::kModuleBytes);
            return 1;
        }
        FILE* f = std::fopen(argv[1], "wb");
        // fclose is checked too, because buffered bytes may only be written then.
        if (!f || std::fwrite(module.data(), 1, module.size(), f) != module.size() ||
            std::fclose(f) != 0) {
            std::fprintf(stderr, "make_music: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_music: %s\n", e.what());
        return 1;
    }
    return 0;
}
