/*
 * Programs the VGA through port pairs, with the register index at one port and its value at the
 * next. Changes to single bits read the register first so that its other bits survive.
 * set_unchained_mode reworks BIOS mode 13h into a planar layout, and show_page flips pages within
 * it by moving the display start.
 */
#include "display/vga.h"

#include "core/state.h"
#include "pc/pc.h"

namespace {

uint8_t read_indexed(uint16_t index_port, uint8_t index) {
    port_out8(index_port, index);
    return port_in8(uint16_t(index_port + 1));
}

void write_indexed(uint16_t index_port, uint8_t index, uint8_t value) {
    port_out8(index_port, index);
    port_out8(uint16_t(index_port + 1), value);
}

void modify_indexed(uint16_t index_port, uint8_t index, uint8_t clear, uint8_t set) {
    const uint8_t v = read_indexed(index_port, index);
    write_indexed(index_port, index, uint8_t((v & ~clear) | set));
}

}  // namespace

void set_unchained_mode() {
    bios_set_mode(0x0013);
    modify_indexed(kCrtcIndex, 0x11, 0x80, 0x00);       // registers 0..7 writable
    modify_indexed(kSequencerIndex, 0x04, 0x08, 0x04);  // chain-4 off, odd/even off
    modify_indexed(kGraphicsIndex, 0x05, 0x10, 0x00);   // odd/even off
    modify_indexed(kGraphicsIndex, 0x06, 0x02, 0x00);   // chain odd/even off
    // The low byte 02 goes to the index port and the high byte 0F to the data port above it.
    port_out16(kSequencerIndex, 0x0F02);                // Map Mask: all planes
    video_fill(0, 0, 64000);
    modify_indexed(kCrtcIndex, 0x09, 0x1F, 0x00);  // Maximum Scan Line bits 0..4
    modify_indexed(kCrtcIndex, 0x14, 0x40, 0x00);  // doubleword mode off
    modify_indexed(kCrtcIndex, 0x17, 0x00, 0x40);  // byte mode
}

void set_max_scan_line(uint8_t value) { write_indexed(kCrtcIndex, 0x09, value); }

// The address needs two writes, high byte first: offset 16000 is 0x3E80 and goes out as 3E, then
// 80.
void set_display_start(uint16_t offset) {
    write_indexed(kCrtcIndex, 0x0C, uint8_t(offset >> 8));
    write_indexed(kCrtcIndex, 0x0D, uint8_t(offset));
}

// The first loop lets a retrace already under way end, so the return comes at the start of a new
// one.
void wait_vertical_retrace() {
    while (port_in8(kInputStatus1) & kInputStatusRetrace) idle_step();
    while (!(port_in8(kInputStatus1) & kInputStatusRetrace)) idle_step();
}

void screen_off() { modify_indexed(kSequencerIndex, 0x01, 0x00, 0x20); }
void screen_on() { modify_indexed(kSequencerIndex, 0x01, 0x20, 0x00); }

void restore_text_mode() { bios_set_mode(0x0003); }

void set_map_mask(uint8_t planes) { write_indexed(kSequencerIndex, kSeqMapMask, planes); }

void set_write_mode(uint8_t mode) {
    modify_indexed(kGraphicsIndex, kGcMode, 0x01, uint8_t(mode & 1));
}

void show_page() {
    interrupts_off();
    set_display_start(display_start);
    interrupts_on();
}
