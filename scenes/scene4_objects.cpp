#include "scenes/scene4_pyramid_and_solid.h"

// A hexagon at z = 127 and the apex at z = -127.
const int16_t scene4_pyramid_vertices[kScene4PyramidVertices * 3] = {
    0,    120,  127,   //
    104,  60,   127,   //
    104,  -60,  127,   //
    0,    -120, 127,   //
    -104, -60,  127,   //
    -104, 60,   127,   //
    0,    0,    -127,  //
};

// Six sides from the hexagon to the apex, then the hexagon itself; the texture points lie
// inside the leaves' 101 x 101 patch.
const uint8_t scene4_pyramid_faces[kScene4PyramidFaceBytes] = {
    0, 0,  0,   1, 100, 0,  6, 50, 100, 0xFF,                                     //
    1, 0,  0,   2, 100, 0,  6, 50, 100, 0xFF,                                     //
    2, 0,  0,   3, 100, 0,  6, 50, 100, 0xFF,                                     //
    3, 0,  0,   4, 100, 0,  6, 50, 100, 0xFF,                                     //
    4, 0,  0,   5, 100, 0,  6, 50, 100, 0xFF,                                     //
    5, 0,  0,   0, 100, 0,  6, 50, 100, 0xFF,                                     //
    0, 50, 100, 5, 8,   75, 4, 8,  25,  3,    50, 0, 2, 90, 25, 1, 90, 75, 0xFF,  //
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
const uint8_t scene4_solid_faces[kScene4SolidFaceBytes] = {
    // squares
    0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0xFF,      //
    4, 0, 0, 5, 0, 0, 6, 0, 0, 7, 0, 0, 0xFF,      //
    8, 0, 0, 9, 0, 0, 10, 0, 0, 11, 0, 0, 0xFF,    //
    12, 0, 0, 13, 0, 0, 14, 0, 0, 15, 0, 0, 0xFF,  //
    16, 0, 0, 17, 0, 0, 18, 0, 0, 19, 0, 0, 0xFF,  //
    20, 0, 0, 21, 0, 0, 22, 0, 0, 23, 0, 0, 0xFF,  //
    // edge faces
    12, 0, 0, 15, 0, 0, 23, 0, 0, 22, 0, 0, 0xFF,  //
    14, 0, 0, 13, 0, 0, 1, 0, 0, 0, 0, 0, 0xFF,    //
    3, 0, 0, 2, 0, 0, 5, 0, 0, 4, 0, 0, 0xFF,      //
    21, 0, 0, 20, 0, 0, 7, 0, 0, 6, 0, 0, 0xFF,    //
    13, 0, 0, 12, 0, 0, 9, 0, 0, 8, 0, 0, 0xFF,    //
    11, 0, 0, 10, 0, 0, 6, 0, 0, 5, 0, 0, 0xFF,    //
    17, 0, 0, 4, 0, 0, 7, 0, 0, 18, 0, 0, 0xFF,    //
    14, 0, 0, 16, 0, 0, 19, 0, 0, 15, 0, 0, 0xFF,  //
    22, 0, 0, 21, 0, 0, 10, 0, 0, 9, 0, 0, 0xFF,   //
    1, 0, 0, 8, 0, 0, 11, 0, 0, 2, 0, 0, 0xFF,     //
    16, 0, 0, 0, 0, 0, 3, 0, 0, 17, 0, 0, 0xFF,    //
    19, 0, 0, 18, 0, 0, 20, 0, 0, 23, 0, 0, 0xFF,  //
    // corner triangles
    9, 0, 0, 12, 0, 0, 22, 0, 0, 22, 0, 0, 0xFF,   //
    13, 0, 0, 8, 0, 0, 1, 0, 0, 1, 0, 0, 0xFF,     //
    14, 0, 0, 0, 0, 0, 16, 0, 0, 16, 0, 0, 0xFF,   //
    15, 0, 0, 19, 0, 0, 23, 0, 0, 23, 0, 0, 0xFF,  //
    2, 0, 0, 11, 0, 0, 5, 0, 0, 5, 0, 0, 0xFF,     //
    10, 0, 0, 21, 0, 0, 6, 0, 0, 6, 0, 0, 0xFF,    //
    20, 0, 0, 18, 0, 0, 7, 0, 0, 7, 0, 0, 0xFF,    //
    3, 0, 0, 4, 0, 0, 17, 0, 0, 17, 0, 0, 0xFF,    //
};
