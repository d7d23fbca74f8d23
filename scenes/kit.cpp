/*
 * Holds the steps that scenes share around their drawing: page flips and waits, erasing and
 * filling video memory, palette uploads, and the layout of vertex and face arrays. In a page
 * rotation, flip_ring_page shows the finished page and returns the next one, while
 * erase_from_clean_page repairs the page at display_start inside the rectangle left by
 * dirty_rectangle_bookkeeping, which must therefore run first. The waiting loops call idle_step
 * until a shared counter changes.
 */
#include "scenes/kit.h"

#include "core/ports.h"
#include "core/state.h"
#include "display/copy.h"
#include "display/palette.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "render/polygon.h"

const int16_t cube_vertex_table[kCubeVertexCount * 3] = {
    -127, -127, -127,  //
    -127, 127,  -127,  //
    127,  127,  -127,  //
    127,  -127, -127,  //
    -127, 127,  127,   //
    127,  127,  127,   //
    127,  -127, 127,   //
    -127, -127, 127,   //
};

bool scene_escape_pressed() {
    if (key_scancode != kScanEsc) return false;
    abort_requested = 1;
    return true;
}

uint16_t flip_ring_page(uint16_t page) {
    interrupts_off();
    set_display_start(page);
    interrupts_on();
    wait_ticks_then_clear();
    page = uint16_t(page + kPageBytes);
    // The wrap tests for equality, so page must be a multiple of kPageBytes below kCleanPage.
    return page == kCleanPage ? 0 : page;
}

void wait_fresh_frame() {
    // Clearing first means that a tick from before the call does not end the wait.
    retrace_ticks = 0;
    while (retrace_ticks == 0) idle_step();
}

void erase_from_clean_page() {
    set_map_mask(kAllPlanes);
    set_write_mode(1);
    // After an empty frame this count wraps, but erase_top is then 199 and erase_end 1, so no row
    // is copied.
    const uint16_t count = uint16_t(erase_right - erase_left + 1);
    for (uint16_t row = erase_top; row < erase_end; ++row) {
        const uint16_t offset = uint16_t(kBytesPerRow * row + erase_left);
        copy_video_bytes(uint16_t(kCleanPage + offset), uint16_t(display_start + offset), count);
    }
    set_write_mode(0);
}

void fill_planes(uint16_t first, uint32_t end, uint8_t colour) {
    set_map_mask(kAllPlanes);
    // end has 32 bits so that 65536, one past the last offset, can be given; an empty or reversed
    // range writes nothing.
    if (end > first) video_fill(first, colour, end - first);
}

void clear_page(uint16_t page) {
    // The processor clears a page with 32-bit stores; the bytes written are the same.
    fill_planes(page, uint32_t(page) + kPageBytes, 0);
}

void picture_to_planes(const uint8_t* picture) {
    port_out8(kSequencerIndex, kSeqMapMask);
    for (uint16_t x = 0; x < kScreenWidth; ++x) {
        // Going by columns needs one mask change per 200 pixels; x = 5 selects plane 1 of byte 1
        // in its row.
        port_out8(kSequencerData, uint8_t(1 << (x & 3)));
        for (uint16_t y = 0; y < kScreenHeight; ++y)
            video_write(uint16_t(kBytesPerRow * y + (x >> 2)), picture[kScreenWidth * y + x]);
    }
}

void start_fade(uint16_t first, uint16_t count, uint8_t uploads) {
    fade_first = first;
    fade_count = count;
    fade_steps = uploads;
}

void upload_palette_once() {
    // The range stays as fade_first and fade_count were last set.
    fade_steps = kFadeOneUpload;
    while (fade_steps != 0) idle_step();
}

void carve_vertex_work(int16_t* work, uint16_t n, int16_t*& first, int16_t*& second,
                       int16_t*& third, int16_t*& fourth, int16_t*& fifth) {
    // The five arrays lie end to end, so work must hold 5 * n words.
    first = work;
    second = work + n;
    third = work + 2 * n;
    fourth = work + 3 * n;
    fifth = work + 4 * n;
}

void build_ring_faces(uint16_t* faces, int slots, int segments) {
    // Both indices wrap, which closes the ring and its cross-section. With 4 slots and 3 segments,
    // i = 3 and s = 2 give the face 8, 0, 3, 11.
    auto vertex = [&](int s, int i) { return uint16_t(slots * (s % segments) + i % slots); };
    for (int i = 0; i < slots; ++i) {
        for (int s = 0; s < segments; ++s) {
            uint16_t* face = faces + 4 * (segments * i + s);
            face[0] = vertex(s, i + 1);
            face[1] = vertex(s + 1, i + 1);
            face[2] = vertex(s + 1, i);
            face[3] = vertex(s, i);
        }
    }
}
