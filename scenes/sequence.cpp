#include "scenes/scenes.h"

// One slot per line, in playing order.
const SceneRoutine scene_sequence[8] = {
    scene1,  // scene 1
    scene2,  // scene 2
    scene3,  // scene 3
    scene4,  // scene 4
    scene5,  // scene 5
    scene6,  // scene 6
    scene7,  // scene 7
    scene8,  // scene 8
};
