#include "frontend/common/scene_tracker.h"

namespace host {

namespace {

const char* const kSceneNames[8] = {
    "textured cube over the title card", "distance-lit ring", "rippling house",
    "pyramid and bouncing solid",        "lit ring",          "interpenetrating cubes",
    "shaded solids with shadows",        "ripple lens"};

}  // namespace

// The routine in place at the first frame is the one before the show, not a scene's.
bool SceneTracker::frame_composed(uint64_t number) {
    if (scene_hook == last_hook_) return false;
    last_hook_ = scene_hook;
    if (scene_ == 8 || number == 0) return false;
    ++scene_;
    return true;
}

const char* SceneTracker::name() const { return scene_ > 0 ? kSceneNames[scene_ - 1] : ""; }

}  // namespace host
