// The scene on screen, for a host's title or status line: each scene installs its own routine
// as it starts, and the eighth sets the empty one again.
#pragma once
#include <cstdint>

#include "core/state.h"

namespace host {

class SceneTracker {
public:
    // Looks at the installed routine as a frame is composed; true when a scene began with it.
    bool frame_composed(uint64_t number);
    int scene() const { return scene_; }  // 1..8; 0 before the first
    const char* name() const;             // empty before the first

private:
    int scene_ = 0;
    Hook last_hook_ = nullptr;
};

}  // namespace host
