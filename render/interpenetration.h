// Repair of two convex objects drawn one over the other without a depth buffer. After the
// first object (A) and then the second (B) are drawn, every part of a visible face of A that
// lies on the viewer's side of the plane of an overlapping visible face of B is drawn again,
// over B. The column form repairs by copying A's saved pixels back (restore_columns), the
// row form by filling A's face again (fill_row_spans).
#pragma once
#include <cstdint>

#include "render/transform.h"

constexpr int kRepairCorners = 6;

// One face as the scene drew it.
struct RepairFace {
    int16_t count = 0;  // corners, 3..6
    // Per corner: camera coordinates (the viewer looks along +z from z = -E) and the screen
    // point. u and v are for the scene's own drawing; the pass does not read them.
    int16_t x[kRepairCorners] = {}, y[kRepairCorners] = {}, z[kRepairCorners] = {};
    int16_t sx[kRepairCorners] = {}, sy[kRepairCorners] = {};
    int16_t u[kRepairCorners] = {}, v[kRepairCorners] = {};
    uint8_t visible = 0;
    // Cross product of the first two edges, shifted right 7 (column form) or 5 (row form).
    Vec32 normal;
    // The box polygon_bounds left when the face was drawn.
    int16_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    uint8_t colour = 0;  // row form: the face's fill colour
};

// A's per-face edge tables (pair f for face f) and the scratch pair, which is left active.
struct ColumnRepairTables {
    uint8_t* const* face_tops = nullptr;
    uint8_t* const* face_bottoms = nullptr;
    uint8_t* scratch_top = nullptr;
    uint8_t* scratch_bottom = nullptr;
};
struct RowRepairTables {
    int16_t* const* face_lefts = nullptr;
    int16_t* const* face_rights = nullptr;
    int16_t* scratch_left = nullptr;
    int16_t* scratch_right = nullptr;
};

// Eye distance 1200, scales 480 and 400; A must have been drawn with the dual store.
void interpenetration_fixup_columns(const RepairFace* a, int16_t a_faces, const RepairFace* b,
                                    int16_t b_faces, const ColumnRepairTables& tables,
                                    uint16_t page);
// Eye distance 600, scales 288 and 240.
void interpenetration_fixup_rows(const RepairFace* a, int16_t a_faces, const RepairFace* b,
                                 int16_t b_faces, const RowRepairTables& tables, uint16_t page);

// The points where f's edges pierce g's plane, projected with eye distance e and scales
// sx, sy: at most two, each with the index j of its edge (corner j to corner j + 1 mod n).
struct CutPoint {
    int16_t px = 0, py = 0, edge = 0;
};
int16_t interpenetration_cut_points(const RepairFace& f, const RepairFace& g, int16_t eye,
                                    int16_t scale_x, int16_t scale_y, CutPoint* cut);
