#include "display/copy.h"

#include "pc/pc.h"

void copy_words(const uint16_t* source, uint16_t* destination, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) destination[i] = source[i];
}

// With write mode 1 every read fills the latches and every write stores them: four pixels
// a byte. Offsets wrap inside the segment as 16-bit string moves do.
void copy_video_bytes(uint16_t source, uint16_t destination, uint16_t count) {
    video_copy(destination, source, count);
}
