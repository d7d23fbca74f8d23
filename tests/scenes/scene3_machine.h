// The shared scene machine for the rippling house, its own variables reset.
#pragma once
#include <cstdint>

#include "scenes/scene3_rippling_house.h"
#include "tests/support/scene_machine.h"

namespace scene3_test {

// The scene's own variables as they stand when the program starts.
inline void reset_scene3_state() {
    scene3_page = 0;
    scene3_spin_index = 0;
    scene3_wave_phase_a = 0;
    scene3_wave_phase_b = 0;
    scene3_reveal_level = 0;
    scene3_face = 0;
    for (int16_t y = 0; y < kScene3Rows; ++y) scene3_span_right[y] = kScene3SpanEmpty;
}

// The scene machine with the scene's own variables as the program starts.
class Scene3Machine : public scene_test::SceneMachine {
public:
    Scene3Machine() : SceneMachine(11000) { reset_scene3_state(); }
    ~Scene3Machine() { scene_test::hand_back(host); }
    Scene3Machine(const Scene3Machine&) = delete;
    Scene3Machine& operator=(const Scene3Machine&) = delete;
};

}  // namespace scene3_test
