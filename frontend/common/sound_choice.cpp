/*
 * Splits the spelling at its colons, checks the fields against what the named device takes, and
 * builds a string with one digit per answer. keys is assigned after all checks of its branch have
 * passed; a refusal goes through one lambda that sets error and leaves keys as it was. An absent
 * or empty Sound Blaster field keeps its default, so "sb::3" changes just the DMA channel and
 * gives "2233".
 */
#include "frontend/common/sound_choice.h"

#include <charconv>
#include <vector>

namespace host {

namespace {

// The parts are views into the caller's text, which must outlive them. There is at least one part
// even for empty text, so parts[0] exists; "sb:" gives "sb" and an empty part.
std::vector<std::string_view> split(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t colon = s.find(':');
        parts.push_back(s.substr(0, colon));
        if (colon == std::string_view::npos) return parts;
        s.remove_prefix(colon + 1);
    }
}

// The whole text must be digits of the base, so "21x" fails, as does a number too large for long.
// A leading minus passes here and is refused by the callers' own range checks.
bool decimal(std::string_view s, int base, long& value) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    return ec == std::errc() && end == s.data() + s.size();
}

// A port as 220, 220h or 0x220: the dialogue's ports are all hexadecimal.
bool port(std::string_view s, long& value) {
    if (s.starts_with("0x") || s.starts_with("0X")) s.remove_prefix(2);
    else if (s.ends_with('h') || s.ends_with('H')) s.remove_suffix(1);
    return decimal(s, 16, value);
}

// A rate in Hz (21000) or kHz (21, 21k, 21khz).
bool rate(std::string_view s, long& value) {
    if (s.ends_with("khz") || s.ends_with("kHz")) s.remove_suffix(3);
    else if (s.ends_with('k')) s.remove_suffix(1);
    if (!decimal(s, 10, value)) return false;
    // Numbers below 1000 count as kHz with or without a suffix: 21 becomes 21000, while 21000
    // stays.
    if (value < 1000) value *= 1000;
    return true;
}

}  // namespace

bool sound_choice_keys(std::string_view spelling, std::string& keys, std::string& error) {
    const std::vector<std::string_view> parts = split(spelling);
    const std::string_view device = parts[0];
    const auto refuse = [&](const std::string& why) {
        error = "--sound " + std::string(spelling) + ": " + why;
        return false;
    };
    const auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string_view(); };
    if (device == "none") {
        if (parts.size() > 1) return refuse("no sound takes no port");
        keys = "4";
        return true;
    }
    if (device == "gus") {
        if (parts.size() > 2) return refuse("the Gravis Ultrasound takes only a port");
        long p = 0x220;
        // Unlike the Sound Blaster fields, an empty port after the colon is refused here.
        if (parts.size() > 1 && !port(part(1), p))
            return refuse("the port is a hexadecimal number");
        if (p != 0x220 && p != 0x240) return refuse("the Gravis Ultrasound is at port 220 or 240");
        keys = p == 0x220 ? "12" : "14";
        return true;
    }
    if (device != "sb" && device != "sb16")
        return refuse("the choices are " + std::string(kSoundChoiceSpelling));
    const bool sb16 = device == "sb16";
    if (parts.size() > 4) return refuse("a Sound Blaster takes a port, a DMA channel and a rate");
    long p = 0x220, dma = 1, hz = sb16 ? 40000 : 21000;
    if (!part(1).empty() && !port(part(1), p)) return refuse("the port is a hexadecimal number");
    if (p < 0x210 || p > 0x260 || p % 0x10 != 0)
        return refuse("a Sound Blaster is at port 210, 220, 230, 240, 250 or 260");
    if (!part(2).empty() && (!decimal(part(2), 10, dma) || (dma != 0 && dma != 1 && dma != 3)))
        return refuse("the DMA channel is 0, 1 or 3");
    static constexpr long kRates[] = {10000, 16000, 21000, 30000, 40000};
    int rate_key = 0;
    if (!part(3).empty() && !rate(part(3), hz)) return refuse("the rate is a number of Hz or kHz");
    // A plain sb stops after the first three rates; the key is the position in the list, so 40000
    // on an sb16 gives '5'.
    for (int i = 0; i < (sb16 ? 5 : 3); ++i)
        if (kRates[i] == hz) rate_key = '1' + i;
    if (!rate_key)
        return refuse(sb16 ? "the rate is 10, 16, 21, 30 or 40 kHz"
                           : "the rate is 10, 16 or 21 kHz");
    // "sb:240:3:16" gives "2432": device 2, port (0x240 - 0x200) / 0x10 = 4, DMA 3, and 16000 as
    // the second rate.
    keys = {sb16 ? '3' : '2', char('0' + (p - 0x200) / 0x10), char('0' + dma), char(rate_key)};
    return true;
}

}  // namespace host
