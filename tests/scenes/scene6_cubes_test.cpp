// The interpenetrating cubes on the stand-in PC in virtual time: what the planes and the DAC
// hold after the set-up, during the show and after the scene returns.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "render/column_routine.h"
#include "render/textured_columns.h"
#include "render/transform.h"
#include "scenes/scene6_cutting_cubes.h"
#include "scenes/scenes.h"
#include "tests/support/scene_machine.h"

namespace {

using scene_test::Picture;

// Which surface a pixel shows: the rose cube, the letter cube or the background.
enum class Surface { Rose, Letter, Background };

Surface surface_of_colour(uint8_t c) {
    if (c == 16) return Surface::Background;
    return c < 16 ? Surface::Rose : Surface::Letter;
}

const char* name(Surface s) {
    return s == Surface::Rose ? "rose" : s == Surface::Letter ? "letter" : "background";
}

// A cube as a frame drew it: its position and the Q15 matrix it was turned with.
struct Pose {
    int16_t x = 0, y = 0, z = 0;
    std::array<int16_t, 9> matrix{};
};

// Depth (Z + 1200) at which the ray through screen point (c, r) enters the cube, or -1 when it
// misses, and the side of the cube it enters by (0..5): a ray cast in floating point,
// independent of the scene's integer drawing.
double entry_depth(const Pose& p, double c, double r, int* side) {
    double m[9];
    for (int i = 0; i < 9; ++i) m[i] = p.matrix[i] / 32768.0;
    // Inverse of the matrix (rows turn object points into camera points).
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    const double inv[9] = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                           (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                           (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                           (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                           (m[0] * m[4] - m[1] * m[3]) / det};
    // Camera point at depth s: (a s, b s, s - 1200).
    const double a = (c - 160.0) / 480.0, b = (100.0 - r) / 400.0;
    const double origin[3] = {-double(p.x), -double(p.y), -1200.0 - p.z};
    const double dir[3] = {a, b, 1.0};
    double lo = 0, hi = 1e9;
    *side = -1;
    for (int i = 0; i < 3; ++i) {
        const double o =
            inv[3 * i] * origin[0] + inv[3 * i + 1] * origin[1] + inv[3 * i + 2] * origin[2];
        const double d = inv[3 * i] * dir[0] + inv[3 * i + 1] * dir[1] + inv[3 * i + 2] * dir[2];
        if (std::fabs(d) < 1e-12) {
            if (std::fabs(o) > 127) return -1;
            continue;
        }
        double t0 = (-127 - o) / d, t1 = (127 - o) / d;
        const int enter = t0 > t1 ? 2 * i + 1 : 2 * i;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > lo) *side = enter;
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
    }
    return lo <= hi ? lo : -1;
}

// The nearest side of the two cubes: 0..5 for the rose cube, 8..13 for the letter cube, 16 for
// the background.
int nearest_side(const Pose* cubes, double c, double r) {
    int side0 = 0, side1 = 0;
    const double d0 = entry_depth(cubes[0], c, r, &side0), d1 = entry_depth(cubes[1], c, r, &side1);
    if (d0 < 0 && d1 < 0) return 16;
    if (d1 < 0 || (d0 >= 0 && d0 < d1)) return side0;
    return 8 + side1;
}

Surface surface_of_side(int side) {
    return side == 16 ? Surface::Background : side < 8 ? Surface::Rose : Surface::Letter;
}

// Pixels whose whole 5 x 5 neighbourhood the ray cast gives one side of one cube (or the
// background) must show that cube; the band along the outlines, the edges between two sides
// and the intersection lines is left to the rounding of the drawing (the repair copies one
// row fewer than a face draws, which can leave a pixel of the other cube on a face's edge).
std::string compare_with_ray_cast(const std::vector<uint8_t>& pixels, const Pose* cubes,
                                  int* checked) {
    std::vector<int> expected(64000);
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 320; ++c) expected[320 * r + c] = nearest_side(cubes, c, r);
    std::string faults;
    int wrong = 0;
    *checked = 0;
    for (int r = 2; r < 198; ++r)
        for (int c = 2; c < 318; ++c) {
            const int e = expected[320 * r + c];
            bool uniform = true;
            for (int dr = -2; dr <= 2 && uniform; ++dr)
                for (int dc = -2; dc <= 2 && uniform; ++dc)
                    uniform = expected[320 * (r + dr) + c + dc] == e;
            if (!uniform) continue;
            ++*checked;
            const Surface s = surface_of_colour(pixels[320 * r + c]);
            if (s != surface_of_side(e) && ++wrong <= 5) {
                std::ostringstream line;
                line << "(" << c << ", " << r << ") shows " << name(s) << ", expected "
                     << name(surface_of_side(e)) << "\n";
                faults += line.str();
            }
        }
    if (wrong > 5) faults += std::to_string(wrong - 5) + " more\n";
    return faults;
}

struct Capture {
    uint16_t clock = 0;  // the scene's tick the shown page was drawn at
    Pose cubes[2];
    std::vector<uint8_t> pixels;
};

// The machine as the main line hands it to a scene: tables, keyboard handler, palette buffers,
// the graphics mode, the fader as frame hook and the retrace-locked interrupt running.
struct Scene6 : ::testing::Test {
    scene_test::SceneMachine pc{10000};
    scene_test::FrameHost& host = pc.host;
    platform::Machine& machine = pc.machine;
    Picture rose, letter;

    void SetUp() override {
        rose = scene_test::decode_checked(2);
        letter = scene_test::decode_checked(1);
        retrace_ticks = 0;
    }
    void TearDown() override { scene_test::hand_back(host); }

    platform::Vga& vga() { return machine.vga(); }
    uint8_t pixel(uint16_t page, int x, int y) { return scene_test::pixel(vga(), page, x, y); }
    std::vector<uint8_t> page_pixels(uint16_t page) { return scene_test::page_pixels(vga(), page); }
    // Offsets of display memory below 64,000 in any plane that do not hold colour.
    int bytes_not(uint8_t colour) {
        int n = 0;
        for (int p = 0; p < 4; ++p)
            for (uint32_t o = 0; o < 64000; ++o) n += vga().plane(p, uint16_t(o)) != colour;
        return n;
    }
};

TEST_F(Scene6, SetUpShowsBothPalettesOverAnAllBackgroundScreen) {
    set_dac_entry(0, 1, 2, 3);
    for (int p = 0; p < 4; ++p)
        for (uint32_t o = 64000; o < 65536; ++o) vga().set_plane(p, uint16_t(o), 0x77);
    const uint32_t free_before = dos_free_memory();
    scene6_set_up();

    EXPECT_EQ(bytes_not(0x10), 0);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vga().plane(p, 64000), 0x77);  // beyond is left alone
    const auto& dac = vga().dac();
    EXPECT_EQ(dac[0], 1);
    EXPECT_EQ(dac[1], 2);
    EXPECT_EQ(dac[2], 3);
    for (int i = 3; i < 768; ++i) {
        const uint8_t want = i < 51 ? rose.palette[i] : letter.palette[i];
        ASSERT_EQ(dac[i], want) << "DAC byte " << i;
    }
    EXPECT_EQ(dac[48], 0);  // entry 16, the background, is black
    EXPECT_EQ(dac[49], 0);
    EXPECT_EQ(dac[50], 0);
    EXPECT_EQ(vga().start_address(), 16000);
    EXPECT_EQ(scene_hook, &scene6_hook);
    EXPECT_EQ(fade_first, 0);
    EXPECT_EQ(display_start, 0);
    EXPECT_LE(frame_clock, 1);

    // Texture row r is picture row r + 2; the addressed 100 x 100 texels keep to the colours
    // of their own part of the palette.
    for (int r = 0; r < kScene6TextureRows; ++r)
        for (int c = 0; c < 256; ++c) {
            ASSERT_EQ(scene6_rose_texture[256 * r + c], rose.pixels[320 * (r + 2) + c])
                << r << "," << c;
            ASSERT_EQ(scene6_letter_texture[256 * r + c], letter.pixels[320 * (r + 2) + c])
                << r << "," << c;
            if (c < 100) {
                EXPECT_GE(scene6_rose_texture[256 * r + c], 1) << r << "," << c;
                EXPECT_LE(scene6_rose_texture[256 * r + c], 15) << r << "," << c;
                EXPECT_GE(scene6_letter_texture[256 * r + c], 17) << r << "," << c;
            }
        }
    for (int i = 0; i < kScene6ClearSpanBytes; ++i) EXPECT_EQ(scene6_clear_span_routine[i], 0xAB);

    scene6_tear_down();
    EXPECT_EQ(dos_free_memory(), free_before);
}

TEST_F(Scene6, HookOpensTheFadersRangeOnlyAtTick800) {
    const struct {
        uint16_t clock;
        uint16_t first, count;
    } cases[] = {{0, 0, 256}, {799, 0, 256}, {800, 1, 255}, {801, 0, 256}, {1824, 0, 256}};
    for (const auto& c : cases) {
        fade_first = 0;
        fade_count = 256;
        frame_clock = c.clock;
        scene6_hook();
        EXPECT_EQ(fade_first, c.first) << "tick " << c.clock;
        EXPECT_EQ(fade_count, c.count) << "tick " << c.clock;
    }
}

TEST_F(Scene6, CubesFlyInSwingBackAndKeepTheLastPosition) {
    // Ticks in the order the frames are drawn; each line expects the two x after that frame.
    const struct {
        uint16_t clock;
        int16_t x0, x1;
    } frames[] = {
        {0, -400, 400}, {80, 0, 0},   {99, 95, -95}, {100, 100, -100}, {150, 50, -50}, {198, 2, -2},
        {200, 2, -2},   {450, 2, -2}, {199, 1, -1},  {200, 1, -1},     {799, 1, -1},   {832, 1, -1},
    };
    scene6_cubes[0].x = 1234;
    scene6_cubes[1].x = 1234;
    for (const auto& f : frames) {
        frame_clock = f.clock;
        scene6_move_cubes();
        EXPECT_EQ(scene6_cubes[0].x, f.x0) << "tick " << f.clock;
        EXPECT_EQ(scene6_cubes[1].x, f.x1) << "tick " << f.clock;
    }
}

TEST_F(Scene6, BrighteningAddsTwiceTheTicksPast800AndStopsAtWhite) {
    const uint8_t target[4] = {0, 30, 62, 63};
    const struct {
        uint16_t first;
        uint8_t steps;
        uint16_t clock;
        bool runs;
        uint8_t want[4];
    } cases[] = {
        {1, 0, 800, true, {0, 30, 62, 63}},
        {1, 0, 801, true, {2, 32, 63, 63}},
        {1, 0, 816, true, {32, 62, 63, 63}},
        {1, 0, 831, true, {62, 63, 63, 63}},
        {1, 0, 832, true, {63, 63, 63, 63}},
        // A frame that starts late, after tick 832, stays white.
        {1, 0, 833, true, {63, 63, 63, 63}},
        {1, 0, 840, true, {63, 63, 63, 63}},
        // Off until the hook opens the range, and never over an upload still to come.
        {0, 0, 816, false, {}},
        {1, 1, 816, false, {}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 765; ++i) {
            target_palette[i] = target[i % 4];
            dac_palette[i] = 99;
        }
        fade_first = c.first;
        fade_steps = c.steps;
        frame_clock = c.clock;
        interrupts_off();  // no fader in between
        scene6_brighten();
        const uint8_t steps = fade_steps;
        fade_steps = 0;
        interrupts_on();
        EXPECT_EQ(steps, c.runs ? 1 : c.steps) << "tick " << c.clock;
        for (int i = 0; i < 765; ++i) {
            const uint8_t want = c.runs ? c.want[i % 4] : 99;
            ASSERT_EQ(dac_palette[i], want) << "tick " << c.clock << " byte " << i;
        }
    }
    fade_first = 0;
}

TEST_F(Scene6, EraseStoresWordsOfBackgroundAcrossThePreviousRectangle) {
    const struct {
        uint8_t top, bottom;
        uint16_t left, right;
        int first_row, rows, first_byte, bytes;
    } cases[] = {
        {26, 174, 40, 279, 26, 149, 10, 62},  // erase_right 70: two bytes beyond byte 69
        {0, 199, 0, 319, 0, 200, 0, 82},      // the whole screen: into the next row's start
        {5, 5, 41, 42, 5, 1, 10, 2},          // one byte column
        {7, 9, 0, 0, 7, 3, 0, 2},
        {199, 0, 319, 0, 0, 0, 0, 0},  // empty: nothing erased, nothing patched
    };
    std::vector<uint8_t> routine(kScene6ClearSpanBytes, 0xAB);
    scene6_clear_span_routine = routine.data();
    for (const auto& c : cases) {
        for (uint16_t page : {uint16_t(0), uint16_t(16000)}) {
            for (int p = 0; p < 4; ++p)
                for (uint32_t o = 0; o < 65536; ++o) vga().set_plane(p, uint16_t(o), 0x55);
            dirty_top = c.top, dirty_bottom = c.bottom, dirty_left = c.left, dirty_right = c.right;
            scene6_take_erase_rectangle();
            EXPECT_EQ(dirty_top, 199);
            EXPECT_EQ(dirty_bottom, 0);
            EXPECT_EQ(dirty_left, 319);
            EXPECT_EQ(dirty_right, 0);
            scene6_erase(page);
            std::vector<uint8_t> want(65536, 0x55);
            for (int r = c.first_row; r < c.first_row + c.rows; ++r)
                for (int b = 0; b < c.bytes; ++b)
                    want[uint16_t(page + 80 * r + c.first_byte + b)] = 0x10;
            int wrong = 0;
            for (int p = 0; p < 4; ++p)
                for (uint32_t o = 0; o < 65536; ++o)
                    wrong += vga().plane(p, uint16_t(o)) != want[o];
            EXPECT_EQ(wrong, 0) << "rectangle " << int(c.top) << ".." << int(c.bottom) << " x "
                                << c.left << ".." << c.right << " on page " << page;
            for (int i = 0; i < kScene6ClearSpanBytes; ++i) ASSERT_EQ(routine[i], 0xAB);
        }
    }
}

TEST_F(Scene6, EveryVertexStaysOnRows26To174) {
    scene6_set_up();
    int16_t top = 200, bottom = -1;
    for (uint16_t t = 0; t <= kScene6LastTick; ++t) {
        frame_clock = t;
        scene6_move_cubes();
        scene6_set_angles();
        for (Scene6Cube& cube : scene6_cubes) {
            scene6_transform_cube(cube);
            int visible = 0;
            for (int f = 0; f < cube.face_count; ++f) visible += cube.faces[f].visible;
            ASSERT_GE(visible, 1) << "tick " << t;
            ASSERT_LE(visible, 3) << "tick " << t;
            for (int i = 0; i < kScene6VertexCount; ++i) {
                top = std::min(top, cube.screen_y[i]);
                bottom = std::max(bottom, cube.screen_y[i]);
            }
        }
    }
    EXPECT_GE(top, 26);
    EXPECT_LE(bottom, 174);
    scene6_tear_down();
}

TEST_F(Scene6, EscDuringTheSetUpEndsTheSceneBeforeTheFirstFrame) {
    const uint32_t free_before = dos_free_memory();
    bool pressed = false;
    host.on_poll = [&] {
        if (!pressed) machine.keyboard().press(1);
        pressed = true;
    };
    dirty_top = 30, dirty_bottom = 40, dirty_left = 50, dirty_right = 60;
    scene6();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(abort_requested, 1);
    EXPECT_EQ(bytes_not(0x10), 0);  // nothing of a cube drawn, nothing else erased
    EXPECT_EQ(dirty_top, 30);
    EXPECT_EQ(dirty_right, 60);
    EXPECT_EQ(dos_free_memory(), free_before);
}

TEST_F(Scene6, EscDuringTheShowEndsTheSceneAfterTheCurrentFrame) {
    const uint32_t free_before = dos_free_memory();
    bool pressed = false;
    host.on_poll = [&] {
        if (!pressed && scene_hook == &scene6_hook && frame_clock >= 100) {
            machine.keyboard().press(1);
            pressed = true;
        }
    };
    scene6();
    EXPECT_EQ(abort_requested, 1);
    EXPECT_GE(frame_clock, 100);
    EXPECT_LE(frame_clock, 101);
    EXPECT_EQ(dos_free_memory(), free_before);
    EXPECT_GT(bytes_not(0x10), 0);  // the cubes of the last frames stay on screen
}

// The whole scene: what the monitor shows at chosen ticks, how it ends and what it leaves.
TEST_F(Scene6, ShowEachCubeWhereverItIsNearerAndEndsWhite) {
    const std::vector<uint16_t> ticks = {20, 60, 80, 90, 130, 199, 250, 333, 420, 555, 640, 799};
    std::vector<Capture> captures;
    std::vector<uint16_t> starts;
    std::array<uint8_t, 768> set_up_dac{}, last_dac{};
    bool palette_kept = true;
    bool drawing = false;
    host.on_frame = [&](const platform::Frame& f) {
        if (scene_hook != &scene6_hook || f.blanked) return;
        if (!drawing) {
            set_up_dac = f.dac;
            drawing = true;
        }
        // The frame shows the page just finished: the scene is waiting behind show_page.
        const uint16_t drawn = uint16_t(frame_clock - 1);
        starts.push_back(vga().start_address());
        if (drawn < 800 && f.dac != set_up_dac) palette_kept = false;
        last_dac = f.dac;
        for (uint16_t t : ticks)
            if (t == drawn) {
                Capture c;
                c.clock = drawn;
                for (int k = 0; k < 2; ++k) {
                    c.cubes[k].x = scene6_cubes[k].x;
                    c.cubes[k].y = scene6_cubes[k].y;
                    c.cubes[k].z = scene6_cubes[k].z;
                    for (int i = 0; i < 9; ++i) c.cubes[k].matrix[i] = scene6_cubes[k].matrix[i];
                }
                c.pixels.assign(f.pixels.begin(), f.pixels.end());
                captures.push_back(c);
            }
    };
    const uint32_t free_before = dos_free_memory();
    // What an earlier scene left: the first frame erases it on page 16,000, which is background.
    dirty_top = 0, dirty_bottom = 199, dirty_left = 0, dirty_right = 319;
    scene6();
    host.on_frame = nullptr;

    EXPECT_EQ(abort_requested, 0);
    EXPECT_GT(frame_clock, kScene6LastTick);
    EXPECT_LE(frame_clock, kScene6LastTick + 2);
    EXPECT_EQ(dos_free_memory(), free_before);
    EXPECT_EQ(scene_hook, &scene6_hook);

    ASSERT_EQ(captures.size(), ticks.size());
    for (const Capture& c : captures) {
        int checked = 0;
        EXPECT_EQ(compare_with_ray_cast(c.pixels, c.cubes, &checked), "") << "tick " << c.clock;
        EXPECT_GT(checked, 40000) << "tick " << c.clock;
    }
    // Both cubes on screen, sharing one centre from tick 200 on, and cut into each other.
    for (const Capture& c : captures) {
        int rose_pixels = 0, letter_pixels = 0;
        for (uint8_t p : c.pixels) {
            rose_pixels += surface_of_colour(p) == Surface::Rose;
            letter_pixels += surface_of_colour(p) == Surface::Letter;
        }
        EXPECT_GT(rose_pixels, 100) << "tick " << c.clock;
        EXPECT_GT(letter_pixels, 1000) << "tick " << c.clock;
    }

    // The pages alternate, one per frame.
    ASSERT_GT(starts.size(), 800u);
    for (size_t i = 1; i < starts.size(); ++i)
        ASSERT_EQ(starts[i], starts[i - 1] == 0 ? 16000 : 0) << "frame " << i;

    EXPECT_TRUE(palette_kept);
    // Almost white at the end. The brightening runs only on frames with no upload pending,
    // here every second one, so the last one is taken at tick 831 (twice 62 added) and the
    // step frame at 832 moves it one unit back towards the pictures' colours before the
    // upload at 833: 63 stays, 1..62 give 62 and 0 gives 61.
    const auto& dac = vga().dac();
    for (int i = 3; i < 768; ++i) {
        const uint8_t t = set_up_dac[i];
        const uint8_t want = t == 63 ? 63 : t >= 1 ? 62 : 61;
        ASSERT_EQ(dac[i], want) << "DAC byte " << i << ", picture colour " << int(t);
    }
    EXPECT_EQ(last_dac, dac);
    EXPECT_EQ(dac[0], set_up_dac[0]);
}

}  // namespace
