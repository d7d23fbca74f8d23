// The program's own keyboard interrupt: it keeps only the last raw scan code and never passes
// keys on, so the system's keyboard buffer stays empty while it is installed.
#include "core/ports.h"
#include "core/state.h"
#include "pc/pc.h"

namespace {
InterruptRoutine saved_keyboard_vector = nullptr;
}

void keyboard_handler() {
    key_scancode = port_in8(kKeyboardData);
    // Acknowledge the byte to the keyboard interface: bit 7 of port B set, then cleared.
    const uint8_t port_b = port_in8(kSystemControlB);
    port_out8(kSystemControlB, uint8_t(port_b | kKeyboardAcknowledge));
    port_out8(kSystemControlB, uint8_t(port_b & ~kKeyboardAcknowledge));
    port_out8(kPicCommand, kPicEndOfInterrupt);
}

void install_keyboard_handler() {
    saved_keyboard_vector = dos_get_vector(kKeyboardVector);
    dos_set_vector(kKeyboardVector, keyboard_handler);
}

void restore_keyboard_handler() { dos_set_vector(kKeyboardVector, saved_keyboard_vector); }
