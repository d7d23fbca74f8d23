/*
 * Holds the corner and face tables of a hexagonal pyramid, a cube and a hexagonal prism, which
 * scene set-up copies before use. Coordinates are signed bytes around the solid's centre, and a
 * face is a run of vertex numbers closed by a negative byte.
 */
#include "scenes/scene7_shadowed_solids.h"

// Corners run clockwise on the screen when a face is turned to the viewer.
const int8_t scene7_hex_pyramid_vertices[kScene7PyramidVertices * 3] = {
    0,    120,  127,   //
    104,  60,   127,   //
    104,  -60,  127,   //
    0,    -120, 127,   //
    -104, -60,  127,   //
    -104, 60,   127,   //
    0,    0,    -127,  //
};

// Six triangles meet at the apex, vertex 6. The base runs backwards, 0, 5, 4, so that it faces
// away from the apex.
const uint8_t scene7_hex_pyramid_faces[kScene7PyramidFaceBytes] = {
    0, 1, 6, 0xFF,              //
    1, 2, 6, 0xFF,              //
    2, 3, 6, 0xFF,              //
    3, 4, 6, 0xFF,              //
    4, 5, 6, 0xFF,              //
    5, 0, 6, 0xFF,              //
    0, 5, 4, 3,    2, 1, 0xFF,  //
};

// Corners lie about 189 units from the centre, the longest reach of the three solids.
const int8_t scene7_cube_vertices[kScene7CubeVertices * 3] = {
    -109, -109, -109,  //
    -109, 109,  -109,  //
    109,  109,  -109,  //
    109,  -109, -109,  //
    -109, 109,  109,   //
    109,  109,  109,   //
    109,  -109, 109,   //
    -109, -109, 109,   //
};

// The fifth face is closed by FEh: any negative byte ends a face.
const uint8_t scene7_cube_faces[kScene7CubeFaceBytes] = {
    0, 1, 2, 3, 0xFF,  //
    3, 2, 5, 6, 0xFF,  //
    1, 4, 5, 2, 0xFF,  //
    0, 3, 6, 7, 0xFF,  //
    7, 4, 1, 0, 0xFE,  //
    6, 5, 4, 7, 0xFF,  //
};

// Vertex i + 6 is vertex i at the other end, with z negated.
const int8_t scene7_hex_prism_vertices[kScene7PrismVertices * 3] = {
    0,    120,  127,   //
    104,  60,   127,   //
    104,  -60,  127,   //
    0,    -120, 127,   //
    -104, -60,  127,   //
    -104, 60,   127,   //
    0,    120,  -127,  //
    104,  60,   -127,  //
    104,  -60,  -127,  //
    0,    -120, -127,  //
    -104, -60,  -127,  //
    -104, 60,   -127,  //
};

// The two end faces run in opposite directions, so both face outwards.
const uint8_t scene7_hex_prism_faces[kScene7PrismFaceBytes] = {
    0, 1, 7,  6,  0xFF,            //
    1, 2, 8,  7,  0xFF,            //
    2, 3, 9,  8,  0xFF,            //
    3, 4, 10, 9,  0xFF,            //
    4, 5, 11, 10, 0xFF,            //
    5, 0, 6,  11, 0xFF,            //
    0, 5, 4,  3,  2,    1,  0xFF,  //
    6, 7, 8,  9,  10,   11, 0xFF,  //
};
