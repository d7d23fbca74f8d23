// Picture 4: autumn leaves strewn over the top-left 101 x 101, flat colours only (the pyramid
// shades them through the palette: each leaf colour heads a run of 32 shades down to black).
#include <cmath>

#include "art.h"

namespace art {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSize = 101;

enum : uint8_t {
    kRed = 32,
    kOrange = 64,
    kYellow = 96,
    kBrown = 128,
    kMaroon = 160,
    kOlive = 192,
    kTan = 224
};

struct Leaf {
    double x, y;   // centre of the blade
    double angle;  // direction of the tip, degrees, 0 = up
    double size;   // radius of the blade
    bool maple;    // five lobes, or a pointed oval
    uint8_t colour, vein;
};

// Painted back to front; the patch is covered completely, and leaves run over its edges so
// that the texture has no visible border.
const Leaf kLeaves[] = {
    {14, 14, 30, 24, true, kMaroon, kOrange},    {62, 8, -50, 20, false, kOlive, kBrown},
    {92, 30, 100, 26, true, kMaroon, kRed},      {30, 60, -120, 24, false, kTan, kBrown},
    {80, 84, 160, 26, true, kTan, kBrown},       {8, 94, 60, 22, true, kOlive, kYellow},
    {50, 98, -10, 18, false, kMaroon, kRed},     {100, 100, 40, 20, false, kOrange, kMaroon},
    {100, 2, -140, 18, false, kYellow, kOrange}, {38, 26, 20, 22, true, kOrange, kMaroon},
    {74, 50, -35, 22, true, kRed, kMaroon},      {16, 42, 80, 16, false, kYellow, kBrown},
    {52, 74, 140, 20, true, kYellow, kOrange},   {90, 64, 75, 14, false, kOrange, kMaroon},
    {22, 80, -20, 17, true, kRed, kMaroon},      {58, 40, 200, 13, false, kTan, kBrown},
};

// Blade and vein test in the leaf's own frame: (u, v) with the tip along -v, unit = size.
uint8_t leaf_colour(const Leaf& leaf, double u, double v, bool* inside) {
    const double r = std::hypot(u, v);
    const double theta = std::atan2(u, -v);  // 0 towards the tip
    *inside = false;
    if (leaf.maple) {
        const double lobes = std::pow(std::fabs(std::cos(theta * 2.5)), 1.3);
        const double teeth = 0.05 * std::fabs(std::cos(theta * 12.5));
        const double lower = 1 - 0.3 * (1 - std::cos(theta)) / 2;
        const double reach = (0.5 + 0.5 * lobes + teeth) * lower;
        const bool stem = std::fabs(u) < 0.05 && v > 0 && v < 1.05;
        if (r > reach && !stem) return 0;
        *inside = true;
        if (stem) return leaf.vein;
        // Veins from the heart of the leaf to the five lobe tips.
        for (int k = -2; k <= 2; ++k) {
            const double a = k * 72 * kPi / 180;
            const Vec tip{std::sin(a) * 0.85, -std::cos(a) * 0.85};
            if (segment_distance({u, v}, {0, 0.1}, tip) < 0.035 + 0.02 * (1 - r)) return leaf.vein;
        }
        return leaf.colour;
    }
    // Pointed oval with its stem below.
    const double t = v;  // -1 tip .. +1 base
    const bool stem = std::fabs(u) < 0.05 && t > 0.9 && t < 1.35;
    const double half = 0.42 * std::pow(std::max(0.0, 1 - t * t), 0.75) * (1 - 0.15 * t);
    if (std::fabs(u) > half && !stem) return 0;
    if (t < -1 && !stem) return 0;
    *inside = true;
    if (stem || std::fabs(u) < 0.03) return leaf.vein;
    for (int k = 0; k < 4; ++k) {
        const double base = -0.55 + 0.4 * k;
        for (double side : {-1.0, 1.0}) {
            if (segment_distance({u, v}, {0, base + 0.2}, {side * 0.32, base - 0.15}) < 0.025) {
                return leaf.vein;
            }
        }
    }
    return leaf.colour;
}

uint8_t shade_leaves(double x, double y) {
    uint8_t colour = kBrown;
    for (const Leaf& leaf : kLeaves) {
        const double a = leaf.angle * kPi / 180;
        const double dx = x - leaf.x, dy = y - leaf.y;
        // Rotate into the leaf's frame: the tip points along angle from up, clockwise.
        const double u = (dx * std::cos(a) + dy * std::sin(a)) / leaf.size;
        const double v = (-dx * std::sin(a) + dy * std::cos(a)) / leaf.size;
        if (std::fabs(u) > 1.4 || std::fabs(v) > 1.4) continue;
        bool inside = false;
        const uint8_t c = leaf_colour(leaf, u, v, &inside);
        if (inside) colour = c;
    }
    return colour;
}

}  // namespace

Picture draw_leaves() {
    Picture p;
    const int colours[7][3] = {{60, 13, 6}, {63, 35, 5},  {63, 55, 14}, {44, 23, 9},
                               {44, 7, 11}, {34, 42, 10}, {56, 43, 26}};
    for (int run = 0; run < 7; ++run) {
        for (int s = 0; s < 32; ++s) {
            const int* c = colours[run];
            p.set_entry(32 + 32 * run + s, c[0] * (31 - s) / 31, c[1] * (31 - s) / 31,
                        c[2] * (31 - s) / 31);
        }
    }
    p.fill(255);
    render_majority(p, 0, 0, kSize, kSize, shade_leaves, 3);
    return p;
}

}  // namespace art
