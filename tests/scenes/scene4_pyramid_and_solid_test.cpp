#include "scenes/scene4_pyramid_and_solid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "scenes/scenes.h"
#include "tests/scenes/scene4_machine.h"

namespace {

using scene4_test::ShowMachine;

// What a composed frame showed, with the scene's state at that moment (the state the shown
// page was drawn with: the page goes up at the retrace after it was finished).
struct FrameNote {
    uint16_t clock = 0;
    uint16_t pass = 0;
    bool blanked = false;
    int min_x = 320, max_x = -1, min_y = 200, max_y = -1;  // of the pixels not colour 0
    int least_colour = 256, greatest_colour = 0;           // of the same pixels
    int16_t tx = 0, ty = 0, tz = 0;
    int centre_x = 0, centre_y = 0;  // where the object's centre projects
    int centre_colour = -1;          // -1: the centre is off screen
    std::array<uint8_t, 768> dac{};
};

FrameNote note_frame(const platform::Frame& f) {
    FrameNote n;
    n.clock = frame_clock;
    n.pass = scene4_pass;
    n.blanked = f.blanked;
    n.tx = scene4_tx, n.ty = scene4_ty, n.tz = scene4_tz;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int c = f.pixels[size_t(320 * y + x)];
            if (c == 0) continue;
            n.min_x = std::min(n.min_x, x), n.max_x = std::max(n.max_x, x);
            n.min_y = std::min(n.min_y, y), n.max_y = std::max(n.max_y, y);
            n.least_colour = std::min(n.least_colour, c);
            n.greatest_colour = std::max(n.greatest_colour, c);
        }
    n.centre_x = 160 + 480 * n.tx / n.tz;
    n.centre_y = 100 - 400 * n.ty / n.tz;
    if (n.centre_x >= 0 && n.centre_x < 320 && n.centre_y >= 0 && n.centre_y < 200)
        n.centre_colour = f.pixels[size_t(320 * n.centre_y + n.centre_x)];
    n.dac = f.dac;
    return n;
}

struct SceneRun {
    std::vector<FrameNote> frames;
    std::array<uint8_t, 768> leaves_palette{};  // picture 4's colours on the DAC's scale
    uint32_t free_before = 0, free_after = 0;
    uint16_t clock_after = 0, pass_after = 0;
    uint8_t abort_after = 0;
    bool hook_left = false;
    bool memory_black = false;
};

// One call of the scene on a machine as the show leaves it before the scene; Esc is pressed
// when frame_clock reaches esc_at_clock.
SceneRun run_scene(uint16_t esc_at_clock) {
    ShowMachine m;
    SceneRun run;
    {
        std::vector<uint8_t> picture(64000);
        fade_first = 0;
        fade_count = 255;
        load_picture(picture.data(), run.leaves_palette.data(), 4);
    }
    bool pressed = false;
    m.host.on_frame = [&](const platform::Frame& f) {
        if (scene_hook != scene4_hook) return;  // still setting up
        run.frames.push_back(note_frame(f));
        if (!pressed && frame_clock == esc_at_clock) {
            m.press(kScanEsc);
            pressed = true;
        }
    };
    run.free_before = dos_free_memory();
    scene4();
    run.free_after = dos_free_memory();
    run.clock_after = frame_clock;
    run.pass_after = scene4_pass;
    run.abort_after = abort_requested;
    run.hook_left = scene_hook == scene4_hook;
    run.memory_black = true;
    for (int p = 0; p < 4; ++p)
        for (uint32_t o = 0; o < 64000; ++o)
            if (m.plane_byte(p, uint16_t(o)) != 0) run.memory_black = false;
    return run;
}

const SceneRun& whole_run() {
    static const SceneRun run = run_scene(0xFFFF);
    return run;
}

bool solid_ramp_shown(const FrameNote& n) {
    for (int i = 0; i < 64; ++i) {
        const int grey = i < 32 ? 0 : 2 * i - 64;
        const int blue = i < 32 ? 2 * i : 63;
        if (n.dac[size_t(3 * i)] != grey || n.dac[size_t(3 * i + 1)] != grey ||
            n.dac[size_t(3 * i + 2)] != blue)
            return false;
    }
    return true;
}

// A face as its vertex indices, with the texture points left out.
std::vector<std::vector<int>> faces_of(const uint8_t* list, int bytes) {
    std::vector<std::vector<int>> faces(1);
    for (int i = 0; i < bytes;) {
        if (int8_t(list[i]) < 0) {
            faces.emplace_back();
            ++i;
            continue;
        }
        faces.back().push_back(list[i]);
        i += 3;
    }
    EXPECT_TRUE(faces.back().empty()) << "the list ends inside a face";
    faces.pop_back();
    return faces;
}

}  // namespace

// Both objects are closed surfaces: every edge is walked once each way, and every face's
// normal from its first three corners points away from the centre, as the face test needs.
TEST(Scene4Objects, SurfacesAreClosedAndTurnOutwards) {
    struct Object {
        const char* name;
        const int16_t* vertices;
        int vertex_count;
        const uint8_t* faces;
        int face_bytes;
    };
    const Object objects[] = {
        {"pyramid", scene4_pyramid_vertices, kScene4PyramidVertices, scene4_pyramid_faces,
         kScene4PyramidFaceBytes},
        {"solid", scene4_solid_vertices, kScene4SolidVertices, scene4_solid_faces,
         kScene4SolidFaceBytes},
    };
    for (const Object& o : objects) {
        SCOPED_TRACE(o.name);
        std::map<std::pair<int, int>, int> edges;
        for (const std::vector<int>& f : faces_of(o.faces, o.face_bytes)) {
            ASSERT_GE(f.size(), 3u);
            for (size_t k = 0; k < f.size(); ++k) {
                ASSERT_LT(f[k], o.vertex_count);
                const int a = f[k], b = f[(k + 1) % f.size()];
                if (a != b) ++edges[{a, b}];  // a repeated corner makes no edge
            }
            auto at = [&](int k, int c) { return int64_t(o.vertices[3 * f[size_t(k)] + c]); };
            const int64_t e1[3] = {at(1, 0) - at(0, 0), at(1, 1) - at(0, 1), at(1, 2) - at(0, 2)};
            const int64_t e2[3] = {at(2, 0) - at(0, 0), at(2, 1) - at(0, 1), at(2, 2) - at(0, 2)};
            const int64_t n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                  e1[0] * e2[1] - e1[1] * e2[0]};
            int64_t outward = 0;
            for (int c = 0; c < 3; ++c) outward += n[c] * at(0, c);
            EXPECT_GT(outward, 0) << "face from vertex " << f[0];
        }
        for (const auto& [edge, uses] : edges) {
            EXPECT_EQ(uses, 1) << edge.first << "-" << edge.second;
            EXPECT_EQ(edges.count({edge.second, edge.first}), 1u)
                << edge.first << "-" << edge.second << " has no partner";
        }
    }
}

TEST(Scene4Motion, DepthComesFrom3870AndStaysWhereTheLastFrameBeforeTick100LeftIt) {
    const struct {
        std::vector<uint16_t> ticks;
        int16_t tz;
    } cases[] = {
        {{0}, 3870},
        {{50}, 2370},
        {{98, 99, 100, 500}, 900},
        {{96, 101, 829}, 990},  // the last frame before 100 began at 96
    };
    for (const auto& c : cases) {
        scene4_tz = kScene4StartDepth;
        for (uint16_t t : c.ticks) scene4_depth(t);
        EXPECT_EQ(scene4_tz, c.tz) << "last tick " << c.ticks.back();
    }
}

TEST(Scene4Motion, PathAndBounceAtChosenTicks) {
    const struct {
        uint16_t pass, t;
        int16_t tx, ty;  // from tx = ty = 7, which a step that does not apply leaves
    } cases[] = {
        {0, 500, 7, 7},    {0, 828, 7, 7},     {0, 829, -396, 7},   {1, 829, -396, 46},
        {1, 999, 284, 44}, {1, 1000, 288, 46}, {1, 1184, -448, 47}, {1, 30, 7, 50},
        {1, 0, 7, -62},    {1, 60, 7, -62},    {1, 91, 7, 50},      {1, 45, 7, 22},
    };
    for (const auto& c : cases) {
        scene4_pass = c.pass;
        scene4_tx = scene4_ty = 7;
        scene4_path(c.t);
        scene4_bounce(c.t);
        EXPECT_EQ(scene4_tx, c.tx) << "pass " << c.pass << " t " << c.t;
        EXPECT_EQ(scene4_ty, c.ty) << "pass " << c.pass << " t " << c.t;
    }
}

TEST(Scene4Motion, AnglesTurnAtThreeRates) {
    const struct {
        uint16_t t, a1, a2, a3;
    } cases[] = {{0, 359, 0, 0},    {3, 359, 6, 1},      {4, 358, 8, 2},
                 {180, 314, 0, 90}, {1269, 42, 18, 274}, {1440, 359, 0, 0}};
    for (const auto& c : cases) {
        scene4_angles(c.t);
        EXPECT_EQ(scene4_a1, c.a1) << c.t;
        EXPECT_EQ(scene4_a2, c.a2) << c.t;
        EXPECT_EQ(scene4_a3, c.a3) << c.t;
    }
}

TEST(Scene4Hook, StartsTheFadeToBlackAtTick700Only) {
    for (uint16_t t : {uint16_t(0), uint16_t(699), uint16_t(700), uint16_t(701), uint16_t(1268)}) {
        frame_clock = t;
        fade_first = 9, fade_count = 9, fade_steps = 0;
        scene4_hook();
        const bool starts = t == 700;
        EXPECT_EQ(fade_first, starts ? 0 : 9) << t;
        EXPECT_EQ(fade_count, starts ? 255 : 9) << t;
        EXPECT_EQ(fade_steps, starts ? 63 : 0) << t;
    }
}

TEST(Scene4Show, DisplayIsOffUntilTick4AndAgainFromThePassChangeToTick837) {
    const SceneRun& r = whole_run();
    ASSERT_FALSE(r.frames.empty());
    for (const FrameNote& n : r.frames) {
        const bool off = n.clock <= 4 || (n.clock >= 830 && n.clock <= 837);
        EXPECT_EQ(n.blanked, off) << "tick " << n.clock;
        // The frame that ends after tick 828 is the last of the pyramid.
        EXPECT_EQ(n.pass, n.clock >= 830 ? 1 : 0) << "tick " << n.clock;
    }
}

TEST(Scene4Show, PyramidApproachesOnTheAxisOfView) {
    const SceneRun& r = whole_run();
    // No vertex lies further than 176 units from the centre, so the picture stays inside the
    // projection of that sphere about the centre of the screen.
    for (const FrameNote& n : r.frames) {
        if (n.pass != 0 || n.blanked) continue;
        SCOPED_TRACE(testing::Message() << "tick " << n.clock);
        EXPECT_EQ(n.tx, 0);
        EXPECT_EQ(n.ty, 0);
        EXPECT_EQ(n.tz, n.clock <= 100 ? 3870 - 30 * (n.clock - 1) : 900);
        const int reach_x = 480 * 176 / (n.tz - 176) + 1, reach_y = 400 * 176 / (n.tz - 176) + 1;
        EXPECT_GE(n.min_x, 160 - reach_x);
        EXPECT_LE(n.max_x, 160 + reach_x);
        EXPECT_GE(n.min_y, 100 - reach_y);
        EXPECT_LE(n.max_y, 100 + reach_y);
        // The centre lies inside the pyramid; the leaves' colours start at 32.
        EXPECT_GE(n.centre_colour, 32);
        EXPECT_GE(n.least_colour, 32);
    }
    const auto at = [&](uint16_t clock) {
        return *std::find_if(r.frames.begin(), r.frames.end(),
                             [&](const FrameNote& n) { return n.clock == clock; });
    };
    EXPECT_LT(at(5).max_x - at(5).min_x, 30);
    EXPECT_GT(at(101).max_x - at(101).min_x, 100);
}

TEST(Scene4Show, LeavesPaletteThenFadeToBlackThenTheBlueRamp) {
    const SceneRun& r = whole_run();
    for (const FrameNote& n : r.frames) {
        SCOPED_TRACE(testing::Message() << "tick " << n.clock);
        if (n.clock >= 1 && n.clock <= 702) {
            EXPECT_TRUE(std::equal(n.dac.begin(), n.dac.begin() + 765, r.leaves_palette.begin()));
        } else if (n.clock >= 826 && n.clock <= 830) {
            // 62 steps after the first upload at tick 701 leave the brightest at 1.
            EXPECT_LE(*std::max_element(n.dac.begin(), n.dac.begin() + 765), 1);
        } else if (n.clock >= 831) {
            EXPECT_TRUE(solid_ramp_shown(n));
            EXPECT_LE(*std::max_element(n.dac.begin() + 192, n.dac.begin() + 765), 1);
        }
    }
}

TEST(Scene4Show, SolidBouncesAcrossAndBackOutOfSight) {
    const SceneRun& r = whole_run();
    int right_most = 0;
    for (const FrameNote& n : r.frames) {
        if (n.pass != 1 || n.blanked) continue;
        SCOPED_TRACE(testing::Message() << "tick " << n.clock);
        EXPECT_EQ(n.tz, 900);
        right_most = std::max(right_most, n.max_x);
        if (n.clock < 1184) {
            ASSERT_LE(n.min_x, n.max_x) << "nothing drawn";
            EXPECT_LE(n.greatest_colour, 63);
            // No vertex lies further than 140 units from the centre.
            EXPECT_GE(n.min_y, n.centre_y - 400 * 140 / 760 - 1);
            EXPECT_LE(n.max_y, n.centre_y + 400 * 140 / 760 + 1);
            // Column 0 is never drawn: it is the leftmost column of every polygon touching it.
            if (n.centre_colour >= 0 && n.centre_x > 0) {
                EXPECT_GT(n.centre_colour, 0);
            }
        } else {
            EXPECT_GT(n.min_x, n.max_x) << "something left on screen";
        }
    }
    EXPECT_EQ(right_most, 319);
}

TEST(Scene4Show, EndsAfterTick1268WithVideoMemoryBlackAndItsMemoryFreed) {
    const SceneRun& r = whole_run();
    EXPECT_EQ(r.clock_after, 1269);
    EXPECT_EQ(r.pass_after, 1);
    EXPECT_EQ(r.abort_after, 0);
    EXPECT_TRUE(r.hook_left);
    EXPECT_TRUE(r.memory_black);
    EXPECT_EQ(r.free_after, r.free_before);
}

TEST(Scene4Show, EscEndsTheSceneAtTheNextFrame) {
    const struct {
        uint16_t esc_at;
        uint16_t pass;
    } cases[] = {{300, 0}, {900, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Esc at tick " << c.esc_at);
        const SceneRun r = run_scene(c.esc_at);
        EXPECT_EQ(r.abort_after, 1);
        EXPECT_EQ(r.pass_after, c.pass);
        EXPECT_GE(r.clock_after, c.esc_at);
        EXPECT_LE(r.clock_after, c.esc_at + 2);
        EXPECT_EQ(r.free_after, r.free_before);
        const bool ramp = std::any_of(r.frames.begin(), r.frames.end(), solid_ramp_shown);
        EXPECT_EQ(ramp, c.pass == 1) << "the second pass's palette";
    }
}

namespace {

// The scene set up on a show machine, drawing one object as the tests place it.
struct Scene4Draw : testing::Test {
    ShowMachine m;
    std::vector<uint8_t> leaves = std::vector<uint8_t>(64000);

    void SetUp() override {
        fade_first = 0;
        fade_count = 255;
        std::vector<uint8_t> palette(768);
        load_picture(leaves.data(), palette.data(), 4);
        scene4_set_up();
    }
    void TearDown() override { scene4_tear_down(); }

    void place(uint16_t a1, uint16_t a2, uint16_t a3, int16_t tz) {
        scene4_a1 = a1, scene4_a2 = a2, scene4_a3 = a3;
        scene4_tx = 0, scene4_ty = 0, scene4_tz = tz;
    }
    uint8_t at(int x, int y) { return m.pixel(0, x, y); }
};

}  // namespace

// Turned half round the horizontal axis the pyramid shows only its hexagon, square on to the
// viewer: no side is drawn, and the leaves appear upright and unshaded (the light cancels the
// shade of a face this near and this squarely lit).
TEST_F(Scene4Draw, HexagonFacingTheViewerShowsTheLeavesUnshaded) {
    place(0, 180, 0, 900);
    scene4_draw_object(0);
    int min_x = 320, max_x = -1, min_y = 200, max_y = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t c = at(x, y);
            if (c == 0) continue;
            EXPECT_EQ(c % 32, 0) << x << "," << y << " colour " << int(c);
            min_x = std::min(min_x, x), max_x = std::max(max_x, x);
            min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        }
    // Corners at columns 95.4, 160, 224.6 and rows 37.9, 69, 131, 162.1; column 95 is the
    // polygon's leftmost and stays empty.
    EXPECT_GE(min_x, 96);
    EXPECT_LE(min_x, 97);
    EXPECT_GE(max_x, 223);  // the matrix loses a unit on positive coordinates
    EXPECT_LE(max_x, 224);
    EXPECT_GE(min_y, 37);
    EXPECT_LE(min_y, 39);
    EXPECT_GE(max_y, 160);
    EXPECT_LE(max_y, 162);
    // Inside, u runs from 8 at the left corners through 50 to 90 at the right ones and v from
    // 0 at the top to 100 at the bottom; each pixel shows a texel of its neighbourhood.
    for (int y = 50; y <= 150; y += 5)
        for (int x = 110; x <= 210; x += 5) {
            const double u = x < 160 ? 50 + (x - 160) * 42 / 64.6 : 50 + (x - 160) * 40 / 64.6;
            const double v = (y - 37.9) * 100 / 124.2;
            const int top = int(38 + 31 * std::abs(x - 160) / 64.6) + 3;
            if (y < top || y > 200 - top) continue;
            bool found = false;
            for (int dv = -2; dv <= 2 && !found; ++dv)
                for (int du = -2; du <= 2 && !found; ++du)
                    found = leaves[size_t(320 * (int(v) + dv) + int(u) + du)] == at(x, y);
            EXPECT_TRUE(found) << "pixel " << x << "," << y << " colour " << int(at(x, y))
                               << " texel " << u << "," << v;
        }
}

// Square on to the viewer the solid's nearest face is as bright as the ramp goes, and the
// faces round it darken towards their far edges.
TEST_F(Scene4Draw, SolidIsBrighterWhereItIsNearer) {
    scene4_pass = 1;
    scene4_pass_set_up();
    place(0, 0, 0, 900);
    scene4_draw_object(0);
    for (int y = 78; y <= 122; ++y)
        for (int x = 133; x <= 187; ++x) ASSERT_EQ(at(x, y), 63) << x << "," << y;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_LE(at(x, y), 63) << x << "," << y;
    const struct {
        int x0, y0, x1, y1;  // a pixel further out, then one nearer the front face
    } pairs[] = {{160, 46, 160, 70},
                 {160, 154, 160, 130},
                 {105, 100, 125, 100},
                 {215, 100, 195, 100},
                 {118, 65, 127, 72}};
    for (const auto& p : pairs) {
        EXPECT_GT(at(p.x0, p.y0), 0) << p.x0 << "," << p.y0;
        EXPECT_LT(at(p.x0, p.y0), at(p.x1, p.y1)) << p.x0 << "," << p.y0;
        EXPECT_LT(at(p.x1, p.y1), 63) << p.x1 << "," << p.y1;
    }
}
