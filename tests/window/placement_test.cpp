// Where each scaling mode puts the 320 x 200 picture, and the whole-pixel enlargement drawn
// first: rows of one height everywhere, never a mix of 2 and 3.
#include <gtest/gtest.h>

#include "frontend/sdl/window_host.h"

namespace {

using host::Scaling;

TEST(Placement, ScalingModesKeepWholePixelsAnd4By3) {
    const struct {
        Scaling scaling;
        int output_w, output_h;
        SDL_Rect picture;
        int scale_x, scale_y;
    } cases[] = {
        // Sharp and nearest fill the largest 4:3 rectangle; sharp first enlarges by whole pixels.
        {Scaling::Sharp, 640, 480, {0, 0, 640, 480}, 2, 2},
        {Scaling::Sharp, 1280, 1024, {0, 32, 1280, 960}, 4, 4},
        {Scaling::Sharp, 1920, 1080, {240, 0, 1440, 1080}, 4, 5},
        {Scaling::Nearest, 1280, 1024, {0, 32, 1280, 960}, 4, 4},
        // Integer: whole multiples, the vertical one the nearest to 4:3, black borders.
        {Scaling::Integer, 1280, 1024, {0, 12, 1280, 1000}, 4, 5},
        {Scaling::Integer, 1600, 1200, {0, 0, 1600, 1200}, 5, 6},
        {Scaling::Integer, 1920, 1080, {320, 40, 1280, 1000}, 4, 5},
        {Scaling::Integer, 300, 150, {-10, -25, 320, 200}, 1, 1},
    };
    for (const auto& c : cases) {
        const host::Placement p = host::place(c.scaling, c.output_w, c.output_h, 320, 200);
        const std::string where = std::to_string(int(c.scaling)) + " at " +
                                  std::to_string(c.output_w) + "x" + std::to_string(c.output_h);
        EXPECT_EQ(p.picture.x, c.picture.x) << where;
        EXPECT_EQ(p.picture.y, c.picture.y) << where;
        EXPECT_EQ(p.picture.w, c.picture.w) << where;
        EXPECT_EQ(p.picture.h, c.picture.h) << where;
        EXPECT_EQ(p.scale_x, c.scale_x) << where;
        EXPECT_EQ(p.scale_y, c.scale_y) << where;
    }
}

}  // namespace
