// Stand-in PCs for the rippling house: one in the unchained mode for the scan converter, and
// the shared scene machine for the whole scene.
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

class ModeMachine {
public:
    ModeMachine() : machine(host, scene_test::quiet_config()) {
        machine.make_current();
        reset_demo_state();
        scene_test::set_scene_mode();
        reset_scene3_state();
    }
    uint8_t pixel(uint16_t page, int x, int y) {
        return scene_test::pixel(machine.vga(), page, x, y);
    }

    scene_test::FrameHost host;
    platform::Machine machine;
};

// The scene machine with the scene's own variables as the program starts.
class ShowMachine : public scene_test::SceneMachine {
public:
    ShowMachine() : SceneMachine(11000) { reset_scene3_state(); }
    ~ShowMachine() { scene_test::stop_interrupt(); }
    ShowMachine(const ShowMachine&) = delete;
    ShowMachine& operator=(const ShowMachine&) = delete;
};

}  // namespace scene3_test
