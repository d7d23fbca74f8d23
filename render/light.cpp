#include "render/light.h"

#include "core/tables.h"
#include "render/fixed.h"

int16_t light_intensity(int16_t px, int16_t py, int16_t pz, int32_t nx, int32_t ny, int32_t nz) {
    // Light vector formed in 16 bits, then widened with its sign.
    const int32_t lx = int16_t(light_position[0] - px);
    const int32_t ly = int16_t(light_position[1] - py);
    const int32_t lz = int16_t(light_position[2] - pz);
    // Products keep their low 32 bits; sums wrap.
    const int32_t dot =
        int32_t(uint32_t(mul32(nx, lx)) + uint32_t(mul32(ny, ly)) + uint32_t(mul32(nz, lz)));
    const int32_t ll = int32_t(uint32_t(mul32(lx, lx) >> 11) + uint32_t(mul32(ly, ly) >> 11) +
                               uint32_t(mul32(lz, lz) >> 11));
    const int32_t nn = int32_t(uint32_t(mul32(nx, nx) >> 9) + uint32_t(mul32(ny, ny) >> 9) +
                               uint32_t(mul32(nz, nz) >> 9));
    const int32_t q = mul32(nn, ll) >> 15;
    if (q == 0) return 50;
    int32_t r;
    if (q > 0 && q < 4096) {
        r = div32(dot, sqrt_table[q]) >> 12;
    } else {
        // sqrt(q / 64) is one eighth of sqrt(q); three more bits of shift make up for it.
        // A q beyond the table (a normal or distance far outside the scenes' range, or a
        // product that wrapped negative) takes the table's last entry rather than reading
        // past its end.
        const int32_t index = (q > 0 && (q >> 6) < 4096) ? (q >> 6) : 4095;
        r = div32(dot, sqrt_table[index]) >> 15;
    }
    if (r > 50) return 50;
    if (r < 0) return 0;
    return int16_t(r);
}
