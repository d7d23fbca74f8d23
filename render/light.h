// Brightness of a flat face lit by one point light that stands still in camera space.
#pragma once
#include <cstdint>

// To the left of, above and behind the viewer.
constexpr int16_t light_position[3] = {-315, 150, -300};

// About 45 times the cosine of the angle between the normal (nx, ny, nz), of any length, and
// the direction from (px, py, pz) to the light, clamped to 0..50; a zero normal gives 50.
// Needs sqrt_table.
int16_t light_intensity(int16_t px, int16_t py, int16_t pz, int32_t nx, int32_t ny, int32_t nz);
