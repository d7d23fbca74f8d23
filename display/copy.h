// Block copies between far buffers and inside display memory.
#pragma once
#include <cstdint>

void copy_words(const uint16_t* source, uint16_t* destination, uint16_t count);
void copy_video_bytes(uint16_t source, uint16_t destination, uint16_t count);
