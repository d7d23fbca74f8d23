/*
 * Takes vertices from model space to the screen in fixed point and tells which faces point at the
 * eye. A matrix is built once from three angles, transform_vertex applies its rows and adds the
 * translation, and the projections divide by depth. Normals and face_test work on the camera
 * points, before projection. No function keeps state, but the widths, the shifts and the places
 * where they happen are part of the results.
 */
#include "render/transform.h"

#include "render/fixed.h"

namespace {

// p(u, v): 32-bit product, arithmetic shift by 15, low 16 bits.
int16_t p15(int16_t u, int16_t v) { return int16_t(mul32(u, v) >> 15); }

// q(u, v, w, z): the 32-bit sum of two 32-bit products, then as p.
int16_t q15(int16_t u, int16_t v, int16_t w, int16_t z) {
    // One shift after the sum keeps the fractions of both products: 16384 + 16384 gives 1, where
    // shifting them separately would give 0.
    return int16_t(int32_t(uint32_t(mul32(u, v)) + uint32_t(mul32(w, z))) >> 15);
}

// -32768 has no positive counterpart in 16 bits and comes back unchanged.
int16_t neg16(int16_t v) { return int16_t(-int32_t(v)); }

// 16-bit product, 16-bit sum, arithmetic shift by 7.
int16_t p7(int16_t u, int16_t v) { return int16_t(mul16(u, v) >> 7); }
int16_t q7(int16_t u, int16_t v, int16_t w, int16_t z) {
    // For factors up to 127 in size the sum is at most 2 * 127 * 127 = 32258, which still fits 16
    // bits.
    return int16_t(int16_t(mul16(u, v) + mul16(w, z)) >> 7);
}

}  // namespace

void build_rotation_matrix(int16_t* out, const int16_t* table, uint16_t a1, uint16_t a2,
                           uint16_t a3) {
    // Angles index the table without wrapping, so it must reach 90 entries past the largest angle:
    // 359 reads entry 449 for its cosine.
    const int16_t s1 = table[a1], c1 = table[a1 + 90];
    const int16_t s2 = table[a2], c2 = table[a2 + 90];
    const int16_t s3 = table[a3], c3 = table[a3 + 90];
    // The two intermediate words are rounded before use; the result depends on it.
    const int16_t t1 = p15(neg16(s3), s2);
    const int16_t t2 = p15(neg16(c3), s2);
    // The shift truncates, so with zero angles and a cosine of 32767 the diagonal comes out as
    // 32766.
    out[0] = q15(s1, t1, c1, c3);
    out[1] = p15(s3, c2);
    out[2] = q15(c1, t1, neg16(s1), c3);
    out[3] = q15(s1, t2, neg16(c1), s3);
    out[4] = p15(c2, c3);
    out[5] = q15(s1, s3, c1, t2);
    out[6] = p15(s1, c2);
    out[7] = s2;  // copied without scaling
    out[8] = p15(c1, c2);
}

void build_rotation_matrix_127(int16_t* out, const int16_t* sine, const int16_t* cosine, uint16_t a,
                               uint16_t b, uint16_t c) {
    // The angles a, b and c take the places of a1, a2 and a3 above; with a separate cosine table
    // no offset of 90 is needed.
    const int16_t sa = sine[a], ca = cosine[a];
    const int16_t sb = sine[b], cb = cosine[b];
    const int16_t sc = sine[c], cc = cosine[c];
    const int16_t t1 = p7(sc, neg16(sb));
    const int16_t t2 = p7(cc, neg16(sb));
    out[0] = q7(ca, cc, sa, t1);
    out[1] = p7(sc, cb);
    out[2] = q7(neg16(cc), sa, ca, t1);
    out[3] = q7(neg16(sc), ca, sa, t2);
    out[4] = p7(cb, cc);
    out[5] = q7(sc, sa, ca, t2);
    out[6] = p7(sa, cb);
    out[7] = sb;  // not scaled
    out[8] = p7(ca, cb);
}

int16_t rotate_q15(const int16_t* row, int16_t x, int16_t y, int16_t z) {
    const uint32_t sum =
        uint32_t(mul32(row[0], x)) + uint32_t(mul32(row[1], y)) + uint32_t(mul32(row[2], z));
    // The arithmetic shift rounds down, so a sum of -1 gives -1 and not 0.
    return int16_t(int32_t(sum) >> 15);
}

Vec16 transform_vertex(const int16_t* m, Vec16 v, Vec16 t) {
    return {int16_t(rotate_q15(m + 0, v.x, v.y, v.z) + t.x),
            int16_t(rotate_q15(m + 3, v.x, v.y, v.z) + t.y),
            int16_t(rotate_q15(m + 6, v.x, v.y, v.z) + t.z)};
}

int16_t project_x(int16_t x, int32_t depth, int16_t scale) {
    // depth must not be zero. An x of 100 at depth 1000 with scale 480 gives 48 + 160 = 208.
    return int16_t(div32(mul32(scale, x), depth) + kScreenCentreX);
}

int16_t project_y(int16_t y, int32_t depth, int16_t scale) {
    // The minus sign turns Y up into rows counted downwards.
    return int16_t(kScreenCentreY - div32(mul32(scale, y), depth));
}

int16_t project_sx(int16_t x, int16_t depth) { return project_x(x, depth, kProjectionScaleX); }

int16_t project_sy(int16_t y, int16_t depth) { return project_y(y, depth, kProjectionScaleY); }

// Odd negative values round down: -3 becomes -2, while 3 becomes 1.
Vec16 halve_point(Vec16 p) { return {int16_t(p.x >> 1), int16_t(p.y >> 1), int16_t(p.z >> 1)}; }

Vec32 face_normal_16(Vec16 p0, Vec16 p1, Vec16 p2, int shift) {
    const int16_t e1x = int16_t(p1.x - p0.x), e1y = int16_t(p1.y - p0.y),
                  e1z = int16_t(p1.z - p0.z);
    const int16_t e2x = int16_t(p2.x - p0.x), e2y = int16_t(p2.y - p0.y),
                  e2z = int16_t(p2.z - p0.z);
    // Edge components up to 127 in size cannot wrap here; longer ones may, and halving the points
    // first divides these products by about four.
    const int16_t nx = int16_t(mul16(e1y, e2z) - mul16(e1z, e2y));
    const int16_t ny = int16_t(mul16(e1z, e2x) - mul16(e1x, e2z));
    const int16_t nz = int16_t(mul16(e1x, e2y) - mul16(e1y, e2x));
    return {int16_t(nx >> shift), int16_t(ny >> shift), int16_t(nz >> shift)};
}

Vec32 face_normal_32(Vec16 p0, Vec16 p1, Vec16 p2, int shift) {
    const int32_t e1x = p1.x - p0.x, e1y = p1.y - p0.y, e1z = p1.z - p0.z;
    const int32_t e2x = p2.x - p0.x, e2y = p2.y - p0.y, e2z = p2.z - p0.z;
    // The difference wraps as unsigned, then is shifted as signed so that the component keeps its
    // sign.
    return {int32_t(uint32_t(mul32(e1y, e2z)) - uint32_t(mul32(e1z, e2y))) >> shift,
            int32_t(uint32_t(mul32(e1z, e2x)) - uint32_t(mul32(e1x, e2z))) >> shift,
            int32_t(uint32_t(mul32(e1x, e2y)) - uint32_t(mul32(e1y, e2x))) >> shift};
}

int32_t face_test(Vec16 p0, Vec32 n, int16_t eye_distance) {
    // Widened before the addition, so a large Z plus the eye distance does not wrap at 16 bits.
    const int32_t z = int32_t(p0.z) + eye_distance;
    // P0 = (0, 0, 100) with N = (0, 0, -5) and eye distance 0 gives 500, a face turned to the eye.
    // A zero normal gives 0 and counts as hidden.
    return int32_t(0u - uint32_t(mul32(p0.x, n.x)) - uint32_t(mul32(p0.y, n.y)) -
                   uint32_t(mul32(z, n.z)));
}
