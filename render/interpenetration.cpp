/*
 * Redraws the parts of A's faces that lie nearer the viewer than overlapping faces of B. For each
 * pair of visible faces, fixup finds where the edges of f pierce the plane of g. Two cut points
 * lead to repair_cut, which redraws one side of the cut line from scratch tables; otherwise
 * repair_whole redraws all of f or nothing. A RepairForm selects columns or rows, and the table
 * pointers, active edge tables and polygon extents are shared globals, so passes cannot overlap.
 * A's edge tables must still hold what its drawing left there.
 */
#include "render/interpenetration.h"

#include "display/copy.h"
#include "render/fixed.h"
#include "render/polygon.h"
#include "render/row_spans.h"
#include "render/textured_columns.h"

namespace {

// What differs between the two forms; the pass itself is the same.
struct RepairForm {
    int16_t eye;
    int16_t scale_x, scale_y;
    int16_t first_corner;   // cut case: first corner tried for the side test
    int16_t cut_tolerance;  // cut case: depth difference that makes a corner decisive
    bool offset_limit;      // cut case: leave the pair when the plane offset exceeds 4,096
    bool rows;              // the axis: screen y (row form) or screen x (column form)
    // Makes the edge tables of face f the active pair.
    void (*use_face_tables)(int16_t f);
    void (*use_scratch_tables)();
    // Copies count entries, starting at index first, from face f's pair to the same indices of the
    // scratch pair.
    void (*copy_entries)(int16_t f, int16_t first, int16_t count);
    // Walks the cut line into the active tables; the direction of travel matters, see repair_cut.
    void (*cut_line)(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    // Draws the area described by the active tables and the current extent.
    void (*repair)(const RepairFace& f, uint16_t page);
};

// Used by both forms when the face is not cut, unlike cut_tolerance.
constexpr int16_t kWholeFaceTolerance = 10;
constexpr int32_t kPlaneOffsetLimit = 4096;

// Set by the public entry points before fixup runs, since the callbacks carry no table argument.
// The tables belong to the caller and must outlive the pass.
const ColumnRepairTables* column_tables;
const RowRepairTables* row_tables;

void columns_use_face(int16_t f) {
    active_column_top = column_tables->face_tops[f];
    active_column_bottom = column_tables->face_bottoms[f];
}
void columns_use_scratch() {
    active_column_top = column_tables->scratch_top;
    active_column_bottom = column_tables->scratch_bottom;
}
void columns_copy(int16_t f, int16_t first, int16_t count) {
    for (int16_t i = 0; i < count; ++i) {
        column_tables->scratch_top[first + i] = column_tables->face_tops[f][first + i];
        column_tables->scratch_bottom[first + i] = column_tables->face_bottoms[f][first + i];
    }
}
// The face is not needed, because the pixels come from A's saved copy rather than from a colour.
void columns_repair(const RepairFace&, uint16_t page) { restore_columns(page); }

void rows_use_face(int16_t f) {
    active_row_left = row_tables->face_lefts[f];
    active_row_right = row_tables->face_rights[f];
}
void rows_use_scratch() {
    active_row_left = row_tables->scratch_left;
    active_row_right = row_tables->scratch_right;
}
void rows_copy(int16_t f, int16_t first, int16_t count) {
    copy_words(reinterpret_cast<const uint16_t*>(row_tables->face_lefts[f] + first),
               reinterpret_cast<uint16_t*>(row_tables->scratch_left + first), uint16_t(count));
    copy_words(reinterpret_cast<const uint16_t*>(row_tables->face_rights[f] + first),
               reinterpret_cast<uint16_t*>(row_tables->scratch_right + first), uint16_t(count));
}
void rows_repair(const RepairFace& f, uint16_t page) { fill_row_spans(f.colour, page); }

// clang-format off
constexpr RepairForm kColumnForm = {1200, 480, 400, 0, 5, false, false,
                                    columns_use_face, columns_use_scratch, columns_copy,
                                    column_line, columns_repair};
constexpr RepairForm kRowForm = {600, 288, 240, 1, 10, true, true,
                                 rows_use_face, rows_use_scratch, rows_copy,
                                 row_edge, rows_repair};
// clang-format on

int32_t add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
// Goes through unsigned arithmetic so that overflow wraps as on the processor; signed overflow
// would be undefined in C++.
int32_t sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t dot32(int32_t ax, int32_t ay, int32_t az, Vec32 n) {
    return add32(add32(mul32(ax, n.x), mul32(ay, n.y)), mul32(az, n.z));
}

// Accepts the ends in either order and counts both as inside.
bool within(int16_t v, int16_t a, int16_t b) {
    return a <= b ? (a <= v && v <= b) : (b <= v && v <= a);
}

// The plane of g as z over the world x and y of a point.
struct Plane {
    int32_t e1x, e1y, e1z, e2x, e2y, e2z;
    // Zero when the plane is parallel to the z axis, where x and y do not determine z.
    int32_t det;
};

// Uses corners 0, 1 and 2 only, so those must not lie on one line.
Plane plane_of(const RepairFace& g) {
    Plane p;
    p.e1x = g.x[1] - g.x[0], p.e1y = g.y[1] - g.y[0], p.e1z = g.z[1] - g.z[0];
    p.e2x = g.x[2] - g.x[0], p.e2y = g.y[2] - g.y[0], p.e2z = g.z[2] - g.z[0];
    p.det = sub32(mul32(p.e2x, p.e1y), mul32(p.e1x, p.e2y));
    return p;
}

// Offset of g's plane from g's first corner, in z, under corner m of f.
int32_t plane_offset(const Plane& p, const RepairFace& f, int16_t m, const RepairFace& g) {
    // Writes (a, b) as a mix of g's first two edges, pp / det of e1 and -qq / det of e2, and
    // applies the same mix to their z. With e1 = (100, 0, 50), e2 = (0, 100, 0), a = 40 and b =
    // 20: pp = -4000, qq = 2000, det = -10000, and the offset is 20. The caller must have ruled
    // out det = 0.
    const int32_t a = int16_t(f.x[m] - g.x[0]), b = int16_t(f.y[m] - g.y[0]);
    const int32_t pp = sub32(mul32(b, p.e2x), mul32(a, p.e2y));
    const int32_t qq = sub32(mul32(b, p.e1x), mul32(a, p.e1y));
    return div32(sub32(mul32(pp, p.e1z), mul32(qq, p.e2z)), p.det);
}

// Negative when the corner is nearer the viewer than the plane. Widened first, so the difference
// of two 16-bit depths cannot overflow.
int32_t depth_gap(const RepairFace& f, int16_t m, int16_t zp) { return int32_t(f.z[m]) - zp; }
int32_t magnitude(int32_t v) { return v < 0 ? -v : v; }

void set_extent(const RepairForm& form, int16_t n, const int16_t* values) {
    if (form.rows) y_extent(n, values);
    else x_extent(n, values);
}
// Returns a reference so that callers adjust the shared bound itself.
int16_t& extent_min(const RepairForm& form) { return form.rows ? poly_min_y : poly_min_x; }
int16_t& extent_max(const RepairForm& form) { return form.rows ? poly_max_y : poly_max_x; }
int16_t face_min(const RepairForm& form, const RepairFace& f) {
    return form.rows ? f.min_y : f.min_x;
}
int16_t face_max(const RepairForm& form, const RepairFace& f) {
    return form.rows ? f.max_y : f.max_x;
}
int16_t along(const RepairForm& form, int16_t px, int16_t py) { return form.rows ? py : px; }

// polygon_bounds clips the box of every polygon it lets through to the screen. A face whose
// polygon it rejected keeps an unclipped box and no edge tables of its own: there is nothing
// of it to repair, and its box would reach outside the tables.
bool drawn_on_screen(const RepairFace& f) {
    // Only f needs this test: g supplies its plane and box, never its edge tables.
    return f.min_x >= 0 && f.max_x <= 319 && f.min_x <= f.max_x && f.min_y >= 0 && f.max_y <= 199 &&
           f.min_y <= f.max_y;
}

// Boxes that merely touch count as overlapping.
bool boxes_overlap(const RepairFace& f, const RepairFace& g) {
    return g.max_x >= f.min_x && g.max_y >= f.min_y && g.min_x <= f.max_x && g.min_y <= f.max_y;
}

// NextF ends the work on f; NextG tries f against the next face of B.
enum class PairResult { NextG, NextF };

// The part of f on the viewer's side of g's plane, bounded by f's outline and the cut line.
PairResult repair_cut(const RepairForm& form, const RepairFace& f, int16_t fi, const RepairFace& g,
                      const Plane& plane, const CutPoint* cut, uint16_t page) {
    const int16_t n = f.count;
    const int16_t e0 = cut[0].edge, e1 = cut[1].edge;
    int16_t m = form.first_corner;
    int16_t zp;
    for (;;) {
        // Look for a corner clearly off the plane, since rounding could put a corner close to it
        // on the wrong side. The last corner is taken whatever its gap.
        const int32_t offset = plane_offset(plane, f, m, g);
        if (form.offset_limit && offset > kPlaneOffsetLimit) return PairResult::NextG;
        zp = int16_t(g.z[0] + offset);
        if (m == n - 1 || magnitude(depth_gap(f, m, zp)) >= form.cut_tolerance) break;
        ++m;
    }
    // Corners e0 + 1 to e1 lie between the two cuts. This relies on cut[0] having the lower edge
    // index, which the search order guarantees.
    const bool inside = e0 < m && m <= e1;
    const bool behind = f.z[m] > zp;
    // flag: the corners between the two cut edges are the ones on the viewer's side.
    const bool flag = inside != behind;
    // Room for both cut points and every corner of the largest face.
    int16_t list[kRepairCorners + 2];
    int16_t count = 0;
    list[count++] = along(form, cut[0].px, cut[0].py);
    list[count++] = along(form, cut[1].px, cut[1].py);
    for (int16_t i = 0; i < n; ++i) {
        const bool between = e0 < i && i <= e1;
        // With four corners, cuts on edges 0 and 2 and corner 1 in front, flag is true and corners
        // 1 and 2 are kept. If corner 1 is behind, corners 0 and 3 are kept.
        if (between == flag) list[count++] = along(form, f.sx[i], f.sy[i]);
    }
    set_extent(form, count, list);
    int16_t& lo = extent_min(form);
    int16_t& hi = extent_max(form);
    // Cut points are projected separately and may fall outside the box of f. Clamping to that box,
    // already known to be on the screen, keeps the indices within the entries f has.
    if (hi > face_max(form, f)) hi = face_max(form, f);
    if (lo < face_min(form, f)) lo = face_min(form, f);
    const int16_t size = int16_t(hi - lo);
    if (size <= 0) return PairResult::NextG;
    // Entry lo is left out: lo = 40 and hi = 60 copy the 20 entries 41 to 60. The copy must
    // precede the cut line, which replaces one boundary of the kept part and would otherwise be
    // overwritten.
    form.copy_entries(fi, int16_t(lo + 1), size);
    // The line closes the kept outline in f's own corner order. Corners between the cuts run from
    // cut[0] to cut[1], so the line returns from 1 to 0; the other corners run the opposite way.
    if (flag) form.cut_line(cut[1].px, cut[1].py, cut[0].px, cut[0].py);
    else form.cut_line(cut[0].px, cut[0].py, cut[1].px, cut[1].py);
    form.repair(f, page);
    return PairResult::NextG;
}

// f does not cross g's plane: redraw it whole when it lies on the viewer's side.
PairResult repair_whole(const RepairForm& form, const RepairFace& f, int16_t fi,
                        const RepairFace& g, const Plane& plane, uint16_t page) {
    const int16_t n = f.count;
    int16_t m = 0;
    int16_t zp;
    for (;;) {
        zp = int16_t(g.z[0] + plane_offset(plane, f, m, g));
        if (m == n - 1 || magnitude(depth_gap(f, m, zp)) >= kWholeFaceTolerance) break;
        ++m;
    }
    // Smaller z is nearer the viewer. A face level with the plane at the chosen corner is left
    // alone.
    if (!(f.z[m] < zp)) return PairResult::NextG;
    form.use_face_tables(fi);
    extent_min(form) = face_min(form, f);
    extent_max(form) = face_max(form, f);
    form.repair(f, page);
    // Restored at once, or the next cut line would be written into f's own tables.
    form.use_scratch_tables();
    // All of f is now on top, so further faces of B could add nothing.
    return PairResult::NextF;
}

void fixup(const RepairForm& form, const RepairFace* a, int16_t a_faces, const RepairFace* b,
           int16_t b_faces, uint16_t page) {
    form.use_scratch_tables();
    for (int16_t fi = 0; fi < a_faces; ++fi) {
        const RepairFace& f = a[fi];
        if (!f.visible || !drawn_on_screen(f)) continue;
        for (int16_t gi = 0; gi < b_faces; ++gi) {
            const RepairFace& g = b[gi];
            if (!g.visible || !boxes_overlap(f, g)) continue;
            CutPoint cut[2];
            const int16_t count =
                interpenetration_cut_points(f, g, form.eye, form.scale_x, form.scale_y, cut);
            const Plane plane = plane_of(g);
            // Skipped before any depth is computed, because plane_offset divides by det.
            if (plane.det == 0) continue;
            // cut is read only when both points were found; a count of 0 or 1 is treated as no
            // crossing.
            const PairResult result = count == 2 ? repair_cut(form, f, fi, g, plane, cut, page)
                                                 : repair_whole(form, f, fi, g, plane, page);
            if (result == PairResult::NextF) break;
        }
    }
}

}  // namespace

// cut needs room for two entries. Edges are taken in corner order, and the search stops at the
// second distinct screen point.
int16_t interpenetration_cut_points(const RepairFace& f, const RepairFace& g, int16_t eye,
                                    int16_t scale_x, int16_t scale_y, CutPoint* cut) {
    const int16_t n = f.count;
    int16_t count = 0;
    for (int16_t j = 0; j < n; ++j) {
        const int16_t k = int16_t(j + 1 == n ? 0 : j + 1);
        const int32_t dx = f.x[k] - f.x[j], dy = f.y[k] - f.y[j], dz = f.z[k] - f.z[j];
        const int32_t wx = g.x[0] - f.x[j], wy = g.y[0] - f.y[j], wz = g.z[0] - f.z[j];
        const int32_t den = dot32(dx, dy, dz, g.normal);
        const int32_t num = dot32(wx, wy, wz, g.normal);
        // A corner on the plane is left to the edge that ends there, so it is not found twice.
        if (den == 0 || num == 0) continue;  // parallel to the plane, or starting on it
        // Position along the edge with 11 fraction bits, 2048 being the far corner. For dx = 100
        // and a crossing halfway, t = 1024 and the step is 100 * 1024 >> 11 = 50.
        const int32_t t = div32(int32_t(uint32_t(num) << 11), den);
        const int16_t ix = int16_t(f.x[j] + int16_t(mul32(dx, t) >> 11));
        const int16_t iy = int16_t(f.y[j] + int16_t(mul32(dy, t) >> 11));
        const int16_t iz = int16_t(f.z[j] + int16_t(mul32(dz, t) >> 11));
        // Stands in for a range test on t: a plane crossed beyond either end gives a point outside
        // the edge's box.
        if (!within(ix, f.x[j], f.x[k]) || !within(iy, f.y[j], f.y[k]) ||
            !within(iz, f.z[j], f.z[k]))
            continue;
        // Distance from the eye, which sits at z = -eye. With eye 1200, scales 480 and 400, and
        // the point (100, 30, 0), the screen point is 160 + 40 = 200, 100 - 10 = 90.
        const int16_t depth = int16_t(iz + eye);
        cut[count].px = int16_t(div32(mul32(scale_x, ix), depth) + 160);
        cut[count].py = int16_t(100 - div32(mul32(scale_y, iy), depth));
        cut[count].edge = j;
        ++count;
        if (count == 2) {
            // Two cuts on one pixel give no line to draw, so the second is dropped and the
            // remaining edges are searched for another.
            if (cut[1].px == cut[0].px && cut[1].py == cut[0].py) {
                count = 1;
                continue;
            }
            break;
        }
    }
    return count;
}

void interpenetration_fixup_columns(const RepairFace* a, int16_t a_faces, const RepairFace* b,
                                    int16_t b_faces, const ColumnRepairTables& tables,
                                    uint16_t page) {
    column_tables = &tables;
    fixup(kColumnForm, a, a_faces, b, b_faces, page);
}

void interpenetration_fixup_rows(const RepairFace* a, int16_t a_faces, const RepairFace* b,
                                 int16_t b_faces, const RowRepairTables& tables, uint16_t page) {
    row_tables = &tables;
    fixup(kRowForm, a, a_faces, b, b_faces, page);
}
