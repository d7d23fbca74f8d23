#include <gtest/gtest.h>

#include <string>

#include "frontend/common/scene_tracker.h"

namespace {

void routine_a() {}
void routine_b() {}

// The routine installed before each frame, and the scene the tracker then tells.
TEST(SceneTracker, CountsEachNewRoutineFromTheSecondFrameUpToEight) {
    struct Step {
        uint64_t frame;
        Hook hook;
        bool began;
        int scene;
    };
    const Step steps[] = {
        {0, empty_hook, false, 0},  // what is in place before the show is no scene
        {1, empty_hook, false, 0},  {2, routine_a, true, 1},   {3, routine_a, false, 1},
        {4, routine_b, true, 2},    {5, routine_a, true, 3},   {6, routine_b, true, 4},
        {7, routine_a, true, 5},    {8, routine_b, true, 6},   {9, routine_a, true, 7},
        {10, empty_hook, true, 8},  // the last scene sets the empty routine again
        {11, empty_hook, false, 8}, {12, routine_a, false, 8},  // nothing after the eighth
    };
    const Hook saved = scene_hook;
    host::SceneTracker tracker;
    EXPECT_STREQ(tracker.name(), "");
    for (const Step& s : steps) {
        scene_hook = s.hook;
        EXPECT_EQ(tracker.frame_composed(s.frame), s.began) << "frame " << s.frame;
        EXPECT_EQ(tracker.scene(), s.scene) << "frame " << s.frame;
    }
    scene_hook = saved;
    EXPECT_STREQ(tracker.name(), "ripple lens");
}

TEST(SceneTracker, ARoutineInPlaceAtTheFirstFrameIsNotCounted) {
    const Hook saved = scene_hook;
    scene_hook = routine_a;
    host::SceneTracker tracker;
    EXPECT_FALSE(tracker.frame_composed(0));
    scene_hook = routine_b;
    EXPECT_TRUE(tracker.frame_composed(1));
    EXPECT_EQ(tracker.scene(), 1);
    EXPECT_STREQ(tracker.name(), "textured cube over the title card");
    scene_hook = saved;
}

}  // namespace
