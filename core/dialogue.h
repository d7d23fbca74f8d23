// Start-up checks and the sound set-up dialogue.
#pragma once
#include <cstdint>

constexpr uint32_t kRequiredFreeMemory = 306664;

// Refuses arguments, checks memory, asks for the sound hardware and sets it up. Returns the
// mixing rate for sound_start; every refusal ends the program with status 0.
uint16_t start_up_dialogue();
