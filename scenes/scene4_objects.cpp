#include "scenes/scene4.h"

// A hexagon at z = 127 and the apex at z = -127.
const int16_t scene4_pyramid_vertices[kScene4PyramidVertices * 3] = {
    0,    120,  127,  //
    104,  60,   127,  //
    104,  -60,  127,  //
    0,    -120, 127,  //
    -104, -60,  127,  //
    -104, 60,   127,  //
    0,    0,    -127,  //
};

// Six sides from the hexagon to the apex, then the hexagon itself; the texture points lie
// inside the leaves' 101 x 101 patch.
const uint8_t scene4_pyramid_faces[kScene4PyramidFaceBytes] = {
    0, 0, 0, 1, 100, 0, 6, 50, 100, 0xFF,  //
    1, 0, 0, 2, 100, 0, 6, 50, 100, 0xFF,  //
    2, 0, 0, 3, 100, 0, 6, 50, 100, 0xFF,  //
    3, 0, 0, 4, 100, 0, 6, 50, 100, 0xFF,  //
    4, 0, 0, 5, 100, 0, 6, 50, 100, 0xFF,  //
    5, 0, 0, 0, 100, 0, 6, 50, 100, 0xFF,  //
    0, 50, 100, 5, 8, 75, 4, 8, 25, 3, 50, 0, 2, 90, 25, 1, 90, 75, 0xFF,  //
};

// The points with one coordinate at +-120 and the other two at +-50: four on each side of
// the bounding cube.
const int16_t scene4_solid_vertices[kScene4SolidVertices * 3] = {
    -50,  50,   -120,  //
    50,   50,   -120,  //
    50,   -50,  -120,  //
    -50,  -50,  -120,  //
    -50,  -120, -50,   //
    50,   -120, -50,   //
    50,   -120, 50,    //
    -50,  -120, 50,    //
    120,  50,   -50,   //
    120,  50,   50,    //
    120,  -50,  50,    //
    120,  -50,  -50,   //
    50,   120,  50,    //
    50,   120,  -50,   //
    -50,  120,  -50,   //
    -50,  120,  50,    //
    -120, 50,   -50,   //
    -120, -50,  -50,   //
    -120, -50,  50,    //
    -120, 50,   50,    //
    -50,  -50,  120,   //
    50,   -50,  120,   //
    50,   50,   120,   //
    -50,  50,   120,   //
};

// Six squares, twelve edge faces and eight corner triangles; the triangles repeat their last
// vertex so that every face has four entries. The texture points are unused.
#define F4(a, b, c, d) a, 0, 0, b, 0, 0, c, 0, 0, d, 0, 0, 0xFF
const uint8_t scene4_solid_faces[kScene4SolidFaceBytes] = {
    F4(0, 1, 2, 3),     F4(4, 5, 6, 7),     F4(8, 9, 10, 11),   F4(12, 13, 14, 15),
    F4(16, 17, 18, 19), F4(20, 21, 22, 23),
    F4(12, 15, 23, 22), F4(14, 13, 1, 0),   F4(3, 2, 5, 4),     F4(21, 20, 7, 6),
    F4(13, 12, 9, 8),   F4(11, 10, 6, 5),   F4(17, 4, 7, 18),   F4(14, 16, 19, 15),
    F4(22, 21, 10, 9),  F4(1, 8, 11, 2),    F4(16, 0, 3, 17),   F4(19, 18, 20, 23),
    F4(9, 12, 22, 22),  F4(13, 8, 1, 1),    F4(14, 0, 16, 16),  F4(15, 19, 23, 23),
    F4(2, 11, 5, 5),    F4(10, 21, 6, 6),   F4(20, 18, 7, 7),   F4(3, 4, 17, 17),
};
#undef F4
