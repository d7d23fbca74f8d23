/*
 * Builds the house scene's sine, wave and turning-angle tables and its palette. One stored half
 * turn of sine values feeds scene3_sine_10000, and the sine, cosine and wave builders divide its
 * results down to the range they store. No builder reads another's output, so they can run in any
 * order, but scene3_fill_waves writes to buffers its caller must supply.
 */
#include "display/palette.h"
#include "scenes/scene3_rippling_house.h"

// Truncated; the three exact values came out one below and are kept that way.
const int16_t scene3_half_sine_10000[180] = {
    0,    174,  348,  523,  697,  871,  1045, 1218, 1391, 1564, 1736, 1908,  //
    2079, 2249, 2419, 2588, 2756, 2923, 3090, 3255, 3420, 3583, 3746, 3907,  //
    4067, 4226, 4383, 4539, 4694, 4848, 4999, 5150, 5299, 5446, 5591, 5735,  //
    5877, 6018, 6156, 6293, 6427, 6560, 6691, 6819, 6946, 7071, 7193, 7313,  //
    7431, 7547, 7660, 7771, 7880, 7986, 8090, 8191, 8290, 8386, 8480, 8571,  //
    8660, 8746, 8829, 8910, 8987, 9063, 9135, 9205, 9271, 9335, 9396, 9455,  //
    9510, 9563, 9612, 9659, 9702, 9743, 9781, 9816, 9848, 9876, 9902, 9925,  //
    9945, 9961, 9975, 9986, 9993, 9998, 9999, 9998, 9993, 9986, 9975, 9961,  //
    9945, 9925, 9902, 9876, 9848, 9816, 9781, 9743, 9702, 9659, 9612, 9563,  //
    9510, 9455, 9396, 9335, 9271, 9205, 9135, 9063, 8987, 8910, 8829, 8746,  //
    8660, 8571, 8480, 8386, 8290, 8191, 8090, 7986, 7880, 7771, 7660, 7547,  //
    7431, 7313, 7193, 7071, 6946, 6819, 6691, 6560, 6427, 6293, 6156, 6018,  //
    5877, 5735, 5591, 5446, 5299, 5150, 4999, 4848, 4694, 4539, 4383, 4226,  //
    4067, 3907, 3746, 3583, 3420, 3255, 3090, 2923, 2756, 2588, 2419, 2249,  //
    2079, 1908, 1736, 1564, 1391, 1218, 1045, 871,  697,  523,  348,  174,   //
};

int8_t scene3_sine_100[360];
int8_t scene3_cosine_100[360];
int16_t* scene3_wave_a = nullptr;
int16_t* scene3_wave_b = nullptr;
uint16_t scene3_spin_angle_x[360];
uint16_t scene3_spin_angle_y[360];
uint16_t scene3_spin_angle_z[360];

int16_t scene3_sine_10000(uint16_t angle) {
    angle = uint16_t(angle % 360);
    // The second half turn is the first one negated: 270 looks up entry 90 and gives -9999.
    return angle < 180 ? scene3_half_sine_10000[angle]
                       : int16_t(-scene3_half_sine_10000[angle - 180]);
}

void scene3_build_sines() {
    // C++ division truncates toward zero, as IDIV does: the peak is 99, not 100.
    for (uint16_t i = 0; i < 360; ++i) {
        scene3_sine_100[i] = int8_t(scene3_sine_10000(i) / 100);
        // The cosine is the sine a quarter turn on; i + 90 passes 359 from i = 270, which the
        // modulo in scene3_sine_10000 absorbs.
        scene3_cosine_100[i] = int8_t(scene3_sine_10000(uint16_t(i + 90)) / 100);
    }
}

void scene3_fill_waves(int16_t* a, int16_t* b) {
    for (uint16_t i = 0; i < kScene3WaveEntries; ++i) {
        // At most 9999 / 313 = 31 either way, the full reach of a face's colour band.
        a[i] = int16_t(scene3_sine_10000(uint16_t(2 * i + 135)) / 313);
        // The two parts peak at 21 and 9, so the sum stays within 30 either way. Entry 0 is 21 + 4
        // = 25.
        b[i] = int16_t(scene3_sine_10000(uint16_t(i + 90)) / 476 +
                       scene3_sine_10000(uint16_t(2 * i + 30)) / 1000);
    }
}

void scene3_build_angles() {
    for (uint16_t i = 0; i < 360; ++i) {
        // x turns three times while y and z turn once. The entries run from 3, 1, 1 to 0, 0, 0, so
        // the index can wrap without a jump.
        scene3_spin_angle_x[i] = uint16_t(3 * (i + 1) % 360);
        scene3_spin_angle_y[i] = uint16_t((i + 1) % 360);
        scene3_spin_angle_z[i] = scene3_spin_angle_y[i];
    }
}

// Three bands of 64 entries, each mirrored around its middle so that a face's base colour
// plus or minus 31 stays inside one smooth band.
void scene3_set_palette() {
    for (uint8_t j = 0; j < 32; ++j) {
        const uint8_t grey = uint8_t(32 + j);
        set_dac_entry(uint8_t(64 + j), grey, grey, grey);
        set_dac_entry(uint8_t(127 - j), grey, grey, grey);
        set_dac_entry(uint8_t(128 + j), j, j, uint8_t(2 * j));
        set_dac_entry(uint8_t(191 - j), j, j, uint8_t(2 * j));
        set_dac_entry(uint8_t(192 + j), j, j, j);
        set_dac_entry(uint8_t(255 - j), j, j, j);
    }
}
