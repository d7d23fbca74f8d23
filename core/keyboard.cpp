// The program's own keyboard interrupt: it keeps only the last raw scan code and never passes
// keys on, so the system's keyboard buffer stays empty while it is installed.
#include "core/state.h"
#include "pc/pc.h"

namespace {
InterruptRoutine saved_keyboard_vector = nullptr;
}

void keyboard_handler() {
    key_scancode = port_in8(0x60);
    const uint8_t port_b = port_in8(0x61);
    port_out8(0x61, uint8_t(port_b | 0x80));  // acknowledge the byte to the keyboard interface
    port_out8(0x61, port_b);
    port_out8(0x20, 0x20);  // non-specific end of interrupt
}

void install_keyboard_handler() {
    saved_keyboard_vector = dos_get_vector(9);
    dos_set_vector(9, keyboard_handler);
}

void restore_keyboard_handler() { dos_set_vector(9, saved_keyboard_vector); }
