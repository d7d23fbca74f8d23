// The stand-in PC as the main line hands it to the scenes, for the tests of the last two scenes.
#pragma once
#include <cstdint>

#include "tests/support/scene_machine.h"

namespace scene7_test {

using scene_test::Picture;

class ShowMachine : public scene_test::SceneMachine {
public:
    ShowMachine() : SceneMachine(11000) {}
    ~ShowMachine() { scene_test::hand_back(host); }
    ShowMachine(const ShowMachine&) = delete;
    ShowMachine& operator=(const ShowMachine&) = delete;

    // Leaves the fade range as it found it.
    static Picture decode(uint8_t index) {
        const uint16_t first = fade_first, count = fade_count;
        uint8_t status = 0;
        Picture p = scene_test::decode(index, &status);
        fade_first = first;
        fade_count = count;
        return p;
    }
};

}  // namespace scene7_test
