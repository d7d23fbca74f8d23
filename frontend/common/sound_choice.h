// The sound hardware named on a command line ("none", "gus:240", "sb:220:1:21000", "sb16")
// turned into the keys that answer the program's sound dialogue, in the order it asks.
#pragma once
#include <string>
#include <string_view>

namespace host {

// What --sound accepts, for usage texts.
inline constexpr const char* kSoundChoiceSpelling =
    "none | gus[:PORT] | sb[:PORT[:DMA[:RATE]]] | sb16[:PORT[:DMA[:RATE]]]";

// Fills keys with the dialogue's answers; on a spelling the dialogue cannot give, fills error
// with the reason and returns false. Left out: port 220h, DMA 1, 21 kHz (sb) or 40 kHz (sb16).
bool sound_choice_keys(std::string_view spelling, std::string& keys, std::string& error);

}  // namespace host
