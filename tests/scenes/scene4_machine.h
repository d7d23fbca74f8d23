// The stand-in PC as the main line leaves it before the scenes, for the fourth scene's tests.
#pragma once
#include <cstdint>

#include "tests/support/scene_machine.h"

namespace scene4_test {

class ShowMachine : public scene_test::SceneMachine {
public:
    ShowMachine() : SceneMachine(11000) {}
    ~ShowMachine() { scene_test::stop_interrupt(); }
    ShowMachine(const ShowMachine&) = delete;
    ShowMachine& operator=(const ShowMachine&) = delete;

    uint8_t plane_byte(int plane, uint16_t offset) { return machine.vga().plane(plane, offset); }
};

}  // namespace scene4_test
