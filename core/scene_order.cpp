#include "core/scene_order.h"

#include "scenes/scenes.h"

// One slot per line, in playing order.
const SceneRoutine scene_sequence[8] = {
    scene1,  // title cube
    scene2,  // distance-lit ring
    scene3,  // rippling house
    scene4,  // pyramid and bouncing solid
    scene5,  // ring through the camera
    scene6,  // interpenetrating cubes
    scene7,  // solids with shadows
    scene8,  // ripple lens
};
