// The lit ring played on the stand-in with the retrace-locked interrupt running, from the state
// the scene before leaves: all pages black, the fader idle.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "scenes/scene5_flying_ring.h"
#include "scenes/scenes.h"
#include "tests/support/scene_machine.h"

namespace {

struct Shown {
    uint16_t start = 0;                   // the page the monitor showed
    uint16_t clock = 0;                   // frame_clock as the frame was composed
    std::array<uint32_t, 256> colours{};  // pixels of each colour
    uint32_t hash = 0;                    // FNV-1a of the 64,000 pixels
};

struct Scene5Show : ::testing::Test {
    scene_test::SceneMachine pc{22000};
    scene_test::FrameHost& host = pc.host;
    platform::Machine& machine = pc.machine;
    std::vector<Shown> shown;
    bool recording = false;
    // Bytes for the keyboard controller, each sent as the nth frame of the scene is composed.
    std::vector<std::pair<size_t, uint8_t>> keys;

    void SetUp() override {
        // The previous scene's colours: a ramp in 0..63, the rest black but for a marker on
        // the two entries around the ring's ramp.
        for (int i = 0; i < 64; ++i) set_dac_entry(uint8_t(i), 0, 0, uint8_t(i));
        set_dac_entry(99, 7, 8, 9);
        set_dac_entry(150, 9, 8, 7);
        fade_first = 0;
        fade_count = 64;
        fade_steps = 0;
        host.on_frame = [this](const platform::Frame& f) {
            if (!recording) return;
            for (const auto& k : keys)
                if (k.first == shown.size()) machine.keyboard().send(k.second);
            Shown s;
            s.start = machine.vga().displayed_start();
            s.clock = frame_clock;
            s.hash = 2166136261u;
            for (uint8_t p : f.pixels) {
                ++s.colours[p];
                s.hash = (s.hash ^ p) * 16777619u;
            }
            shown.push_back(s);
        };
    }
    void TearDown() override { scene_test::stop_interrupt(); }

    void play() {
        retrace_ticks = 0;  // the scene before ends on a wait that clears it
        recording = true;
        scene5();
        recording = false;
    }

    std::array<uint8_t, 3> dac(int entry) {
        const auto& d = machine.vga().dac();
        return {d[3 * entry], d[3 * entry + 1], d[3 * entry + 2]};
    }
};

TEST_F(Scene5Show, PlaysToFrame860OnTheRampAndFreesItsBuffers) {
    const uint32_t free_before = dos_free_memory();
    play();
    EXPECT_EQ(abort_requested, 0);
    EXPECT_EQ(frame_clock, kScene5LastTick + 1);
    EXPECT_EQ(dos_free_memory(), free_before);
    EXPECT_EQ(scene_hook, &scene5_hook);  // stays until the next scene replaces it

    // The ramp, and nothing else of the palette touched.
    for (int p = 1; p <= 50; ++p) {
        const std::array<uint8_t, 3> want = {uint8_t(p / 2 + 10), 10, uint8_t(p + 10)};
        EXPECT_EQ(dac(99 + p), want) << "entry " << 99 + p;
    }
    EXPECT_EQ(dac(99), (std::array<uint8_t, 3>{7, 8, 9}));
    EXPECT_EQ(dac(150), (std::array<uint8_t, 3>{9, 8, 7}));
    EXPECT_EQ(dac(63), (std::array<uint8_t, 3>{0, 0, 63}));

    // One drawn page a frame, the three pages in rotation from page 0 on: the frame whose
    // retrace brought frame_clock to k shows the page drawn at k - 1. (A frame composed before
    // the first retrace of the scene shows what the monitor had latched already.)
    const uint16_t pages[3] = {0, 16000, 32000};
    std::array<uint32_t, 256> total{};
    uint16_t next_clock = 1;
    for (const Shown& s : shown) {
        if (s.clock == 0) continue;
        ASSERT_EQ(s.clock, next_clock);
        ASSERT_EQ(s.start, pages[(s.clock - 1) % 3]) << "frame clock " << s.clock;
        ++next_clock;
        for (int c = 0; c < 256; ++c) total[c] += s.colours[c];
    }
    EXPECT_EQ(next_clock, kScene5LastTick + 2);

    // The picture at chosen frames, one in each phase of the motion; a change in any of them
    // is a change in what the scene draws.
    struct Golden {
        uint16_t clock;
        uint32_t hash;
    } golden[] = {
        {20, 0xb554edd8},  {60, 0xabed182b},  {200, 0xe696554d}, {400, 0x2eb8b55b},
        {650, 0xbc5828c8}, {800, 0x95fe0737}, {861, 0x3b7b7bb3},
    };
    for (const Golden& g : golden) {
        bool found = false;
        for (const Shown& s : shown) {
            if (s.clock != g.clock) continue;
            found = true;
            EXPECT_EQ(s.hash, g.hash) << "frame clock " << g.clock;
        }
        EXPECT_TRUE(found) << "frame clock " << g.clock;
    }
    // Only black and the ring's ramp, up to its 50th entry and never beyond.
    for (int c = 1; c < 100; ++c) EXPECT_EQ(total[c], 0u) << "colour " << c;
    for (int c = 150; c < 256; ++c) EXPECT_EQ(total[c], 0u) << "colour " << c;
    EXPECT_GT(total[100], 0u);
    EXPECT_GT(total[149], 0u);
}

TEST_F(Scene5Show, EscEndsTheSceneBeforeTheNextFrameWithItsBuffersFreed) {
    const uint32_t free_before = dos_free_memory();
    keys = {{200, 0x01}};
    play();
    EXPECT_EQ(abort_requested, 1);
    EXPECT_GE(frame_clock, 198);
    EXPECT_LE(frame_clock, 202);
    EXPECT_EQ(dos_free_memory(), free_before);
    // The last frame drawn stands in the motion where the hook has taken it at that time.
    EXPECT_EQ(scene5_distance, 664 - (frame_clock - 99));
}

TEST_F(Scene5Show, FirstPageIsDrawnOverWhatThePreviousSceneLeft) {
    // A mark on each page where the ring never comes in its first frames (a corner).
    auto mark = [this](uint16_t page) {
        for (int p = 0; p < 4; ++p) machine.vga().set_plane(p, page, 7);
    };
    mark(0);
    mark(16000);
    mark(32000);
    keys = {{12, 0x01}};
    play();
    ASSERT_FALSE(shown.empty());
    bool first_page_seen = false;
    for (const Shown& s : shown) {
        if (s.clock == 1) {
            // The page drawn at frame 0: pixels 0..3 of row 0 still hold the mark.
            first_page_seen = true;
            EXPECT_EQ(s.start, 0);
            EXPECT_EQ(s.colours[7], 4u);
        } else if (s.start == 16000 || s.start == 32000) {
            EXPECT_EQ(s.colours[7], 0u) << "page " << s.start;  // cleared before drawing
        }
    }
    EXPECT_TRUE(first_page_seen);
}

}  // namespace
