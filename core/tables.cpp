#include "core/tables.h"

#include "pc/pc.h"

namespace {

// Sines of 0..90 degrees scaled by 32767, as stored in the program; they lie up to 2 below the
// exact products and 90 degrees is 32766.
const int16_t quarter_sine[91] = {
    0,     571,   1143,  1714,  2285,  2855,  3424,  3993,  4559,  5125,  5689,  6251,  6812,
    7370,  7926,  8480,  9031,  9579,  10124, 10667, 11206, 11741, 12273, 12802, 13326, 13846,
    14363, 14874, 15382, 15884, 16382, 16875, 17362, 17845, 18321, 18793, 19258, 19718, 20172,
    20619, 21060, 21495, 21924, 22345, 22760, 23168, 23569, 23962, 24349, 24728, 25099, 25463,
    25819, 26167, 26507, 26839, 27163, 27479, 27786, 28085, 28375, 28657, 28930, 29194, 29449,
    29695, 29933, 30161, 30379, 30589, 30789, 30980, 31162, 31334, 31496, 31649, 31792, 31926,
    32050, 32164, 32268, 32363, 32447, 32522, 32587, 32641, 32686, 32721, 32746, 32761, 32766};

}  // namespace

int16_t* sine_table = nullptr;
int16_t* cosine_table = nullptr;
int16_t* sine_table_127 = nullptr;
int16_t* cosine_table_127 = nullptr;
uint8_t* sqrt_table = nullptr;

void build_sqrt_table() {
    sqrt_table = far_address(dos_alloc(4096));
    // The value v is written 2v + 1 times: entry n is the largest v with v * v <= n.
    int n = 0;
    for (int v = 0; n < 4096; ++v)
        for (int k = 0; k < 2 * v + 1 && n < 4096; ++k) sqrt_table[n++] = uint8_t(v);
}

void build_sine_table() {
    sine_table = reinterpret_cast<int16_t*>(far_address(dos_alloc(451 * 2)));
    for (int q = 0; q < 5; ++q) {
        for (int j = 0; j < 90; ++j) {
            int16_t v = 0;
            switch (q) {
            case 0:
            case 4: v = quarter_sine[j]; break;
            case 1: v = quarter_sine[90 - j]; break;
            case 2: v = int16_t(-quarter_sine[j]); break;
            default: v = int16_t(-quarter_sine[90 - j]); break;
            }
            sine_table[q * 90 + j] = v;
        }
    }
    sine_table[450] = quarter_sine[90];
    cosine_table = sine_table + 90;
}

void build_sine_table_127() {
    sine_table_127 = reinterpret_cast<int16_t*>(far_address(dos_alloc(451 * 2)));
    for (int i = 0; i <= 450; ++i) sine_table_127[i] = int16_t(sine_table[i] / 258);  // truncates
    cosine_table_127 = sine_table_127 + 90;
}
