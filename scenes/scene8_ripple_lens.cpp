#include "scenes/scene8_ripple_lens.h"

#include "core/state.h"
#include "core/tables.h"
#include "display/copy.h"
#include "display/palette.h"
#include "display/picture.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "scenes/kit.h"
#include "scenes/scenes.h"

uint16_t* scene8_lens_table;
int16_t scene8_lens_x, scene8_lens_y;
uint8_t scene8_ending;
uint16_t scene8_ending_start;
uint8_t scene8_countdown;

namespace {

constexpr uint8_t kGreetingsPicture = 3;
constexpr int16_t kPathX = 58;  // the path's centre column
constexpr int16_t kPathY = 36;  // and row
constexpr int16_t kStartX = 58;
constexpr int16_t kStartY = 33;
constexpr uint16_t kSlideInEnd = 100;  // the lens is on its path from here
constexpr uint16_t kPictureBytes = 64000;
constexpr uint16_t kEraseBytes = 40;  // a lens row touches at most 39 bytes of a page row

uint8_t* picture;
FarPtr picture_block, lens_block;
// Page offsets of the last two positions drawn.
uint16_t previous_offset, offset_before_last;

uint16_t page_offset(int16_t x, int16_t y) {
    return uint16_t(y * kBytesPerRow + x / 4);  // x / 4 truncates toward zero
}

void draw_lens() {
    const int16_t x0 = scene8_lens_x, y0 = scene8_lens_y;
    const int16_t first = x0 < 0 ? int16_t(-x0) : 0;
    const int16_t end = x0 <= 167 ? kScene8LensColumns : int16_t(320 - x0);
    // The lens's top-left corner in the picture; wraps in 16 bits like every lookup.
    const uint16_t corner = uint16_t(y0 * 320 + x0);
    port_out8(kSequencerIndex, kSeqMapMask);
    for (int16_t c = first; c < end; ++c) {
        const int16_t x = int16_t(x0 + c);
        port_out8(kSequencerData, uint8_t(1 << (x & 3)));
        uint16_t destination = uint16_t(display_start + y0 * kBytesPerRow + x / 4);
        const uint16_t* column = scene8_lens_table + c;
        for (int16_t r = 0; r < kScene8LensRows; ++r) {
            const uint16_t offset = uint16_t(corner + column[r * kScene8LensColumns]);
            video_write(destination, picture[scene8_picture_offset(offset, int16_t(y0 + r))]);
            destination = uint16_t(destination + 80);
        }
    }
}

void erase_lens() {
    set_map_mask(kAllPlanes);
    set_write_mode(1);
    for (uint16_t j = 0; j < uint16_t(kScene8LensRows); ++j) {
        const uint16_t line = uint16_t(offset_before_last + kBytesPerRow * j);
        copy_video_bytes(uint16_t(kCleanPage + line), uint16_t(display_start + line), kEraseBytes);
    }
    set_write_mode(0);
}

}  // namespace

uint16_t scene8_lens_entry(int16_t r, int16_t c) {
    const int16_t i = int16_t(r - 64), k = int16_t(c - 76);
    const int16_t m = int16_t(10 * k / 12);  // horizontal aspect correction, -63..62
    const int16_t o = int16_t(m * m + i * i);
    if (o >= 4000) return uint16_t(r * 320 + c);
    // The products are cut to 16 bits before the division: most exceed them, and the wrap
    // is what folds the displacement into rings.
    const int16_t p = int16_t(m * o), q = int16_t(i * o);
    const int16_t t = int16_t(p / -3000), u = int16_t(q / -3000);
    return uint16_t((r + u) * 320 + (c + t));
}

uint16_t scene8_picture_offset(uint16_t offset, int16_t row) {
    if (offset < kPictureBytes) return offset;
    // Past the bottom the offset is as it stands; above the top it wrapped below 65,536
    // (the lens looks at most 872 bytes above the picture), and the pixel's screen row tells
    // the two apart.
    int32_t wanted = row < 100 ? int32_t(offset) - 65536 : int32_t(offset);
    while (wanted < 0) wanted += 320;
    while (wanted >= int32_t(kPictureBytes)) wanted -= 320;
    return uint16_t(wanted);
}

void scene8_move(uint16_t f) {
    scene8_lens_x = int16_t((sine_table_127[f % 360] >> 2) + kPathX);
    scene8_lens_y = int16_t((sine_table_127[uint16_t(2 * f) % 360] >> 2) + kPathY);
    if (scene8_ending && f > kSlideInEnd) {
        scene8_lens_x = int16_t(scene8_lens_x + 2 * (f - scene8_ending_start));
        --scene8_countdown;
    } else if (f < kSlideInEnd) {
        scene8_lens_x = int16_t(scene8_lens_x - 2 * (kSlideInEnd - f));
    }
}

void scene8_set_up() {
    picture_block = dos_alloc(kScene8PictureBlock);
    // The first paragraph boundary inside the block, so offsets 0..63,999 share one segment.
    const uint32_t linear = far_linear(picture_block);
    picture = far_address(picture_block) + (((linear + 15) & ~uint32_t(15)) - linear);
    fade_first = 0;
    fade_count = 0;  // direct mode with no entries: the DAC keeps the colours it has
    load_picture(picture, nullptr, kGreetingsPicture);

    lens_block = dos_alloc(uint32_t(kScene8LensRows) * kScene8LensColumns * sizeof(uint16_t));
    scene8_lens_table = reinterpret_cast<uint16_t*>(far_address(lens_block));
    for (int16_t r = 0; r < kScene8LensRows; ++r)
        for (int16_t c = 0; c < kScene8LensColumns; ++c)
            scene8_lens_table[r * kScene8LensColumns + c] = scene8_lens_entry(r, c);

    scene_hook = empty_hook;
    frame_clock = 0;
    scene8_lens_x = kStartX;
    scene8_lens_y = kStartY;
    previous_offset = offset_before_last = 0;
    scene8_ending = 0;
    scene8_countdown = kScene8SlideOutFrames;
}

// One frame: the lens drawn at its new place, the page shown, the last place erased; Esc or
// the end of the wandering starts the ending. False once the lens has slid out.
bool scene8_frame() {
    if (key_scancode == kScanEsc && !scene8_ending) {
        scene8_ending = 1;
        // Esc during the slide-in lets the lens arrive before it leaves.
        scene8_ending_start = frame_clock < kSlideInEnd ? kSlideInEnd : frame_clock;
    }
    offset_before_last = previous_offset;
    previous_offset = page_offset(scene8_lens_x, scene8_lens_y);
    scene8_move(frame_clock);
    draw_lens();
    display_start = flip_ring_page(display_start);
    erase_lens();
    if (!scene8_ending && frame_clock > kScene8WanderUntil) {
        scene8_ending = 1;
        scene8_ending_start = frame_clock;
    }
    return scene8_countdown != 0;
}

void scene8_tear_down() {
    dos_free(lens_block);
    dos_free(picture_block);
    scene8_lens_table = nullptr;
}

// The scene has no hook of its own: the lens moves with the frames it draws.
void scene8() {
    scene8_set_up();
    while (scene8_frame()) {
    }
    scene8_tear_down();
}
