// Picture 2: a red rose on light grey with grey scrollwork in the corners, a tile of 100 x 100
// at rows 2..101 of the top-left 101 x 104. Colours 0..13; colour 0 (black) only outside the
// tile, as the sixth scene shows the tile with entries 1..16 alone.
#include <cmath>

#include "art.h"

namespace art {
namespace {

enum : uint8_t {
    kBlack = 0,
    kGrey = 1,
    kGreyLight = 2,
    kGreyMid = 3,
    kGreyDark = 4,
    kRose0 = 5,
    kRose1 = 6,
    kRose2 = 7,
    kRose3 = 8,
    kRose4 = 9,
    kLeafDark = 10,
    kLeaf = 11,
    kLeafLight = 12,
    kStem = 13,
};

constexpr double kPi = 3.14159265358979323846;
constexpr double kLeft = 0, kRight = 100, kTop = 2, kBottom = 102;
constexpr Vec kHead{50, 42};

uint8_t rose_shade(double t) {
    static const uint8_t ramp[5] = {kRose0, kRose1, kRose2, kRose3, kRose4};
    return ramp[std::min(4, std::max(0, int(t * 5)))];
}

// The head: five broad outer petals round a spiral of inner ones.
bool rose_head(Vec p, uint8_t* colour) {
    const double dx = p.x - kHead.x, dy = (p.y - kHead.y) * 1.08;
    const double r = std::hypot(dx, dy);
    const double a = std::atan2(dy, dx);
    const double outer = 23 * (0.86 + 0.14 * std::fabs(std::cos(2.5 * (a + 0.3))));
    if (r > outer) return false;
    // Light from the upper left brightens that side of the head.
    const double light = 0.18 * (-(dx * 0.6 + dy * 0.8) / (r + 1e-9));
    if (r > 15) {
        // Outer petals: dark at their base, bright at their rolled-back rim.
        const double t = (r - 15) / (outer - 15);
        double petal = std::fmod(2.5 * (a + 0.3) / kPi + 10.5, 1.0);  // 0.5 mid-petal
        petal = 1 - 2 * std::fabs(petal - 0.5);
        *colour = rose_shade(0.1 + 0.55 * t + 0.3 * petal + light);
        if (petal < 0.12) *colour = kRose0;
        if (outer - r < 1.2 && light > 0) *colour = kRose4;
        return true;
    }
    // Inner whorl: a spiral cut into petals, each dark where it tucks under the next.
    const double turn = (a + kPi) / (2 * kPi);
    double s = r / 4.2 - turn;
    s -= std::floor(s);
    const double depth = 1 - r / 15;
    *colour = rose_shade(0.05 + 0.85 * s * (1 - 0.5 * depth) + light);
    if (s < 0.12) *colour = kRose0;
    return true;
}

// A leaf as a pointed oval from base to tip, with a midrib.
bool leaf(Vec p, Vec base, Vec tip, double width, uint8_t* colour) {
    const double lx = tip.x - base.x, ly = tip.y - base.y;
    const double length = std::hypot(lx, ly);
    const double u = ((p.x - base.x) * lx + (p.y - base.y) * ly) / (length * length);
    const double v = ((p.x - base.x) * -ly + (p.y - base.y) * lx) / length;
    if (u < 0 || u > 1) return false;
    const double half = width * std::sin(kPi * std::pow(u, 0.8));
    if (std::fabs(v) > half) return false;
    if (std::fabs(v) < 0.7) *colour = kLeafDark;
    else if (std::fabs(v) > half - 1.1) *colour = kLeafDark;
    else *colour = v < 0 ? kLeafLight : kLeaf;
    return true;
}

// Scrollwork in a corner: a quarter ring with a curl, mirrored into all four corners.
bool scroll(Vec p, uint8_t* colour) {
    double x = p.x - kLeft, y = p.y - kTop;
    if (x > 50) x = (kRight - kLeft) - x;
    if (y > 50) y = (kBottom - kTop) - y;
    const double r = std::hypot(x - 2, y - 2);
    if (r > 15 && r < 19 && x > 2 && y > 2) {
        *colour = r < 16 || r > 18 ? kGreyDark : kGreyMid;
        return true;
    }
    // Curls at both ends of the ring.
    for (Vec c : {Vec{21, 6.5}, Vec{6.5, 21}}) {
        const double d = std::hypot(x - c.x, y - c.y);
        if (d < 4.2) {
            *colour = d < 1.6 ? kGreyLight : (d < 2.6 ? kGreyDark : kGreyMid);
            return true;
        }
    }
    // A diamond in the corner itself.
    if (std::fabs(x - 7.5) + std::fabs(y - 7.5) < 5) {
        *colour = std::fabs(x - 7.5) + std::fabs(y - 7.5) < 2.5 ? kGreyLight : kGreyDark;
        return true;
    }
    return false;
}

uint8_t shade_rose(double x, double y) {
    const Vec p{x, y};
    if (x < kLeft || x >= kRight || y < kTop || y >= kBottom) return kBlack;
    const double edge = std::min({x - kLeft, kRight - x, y - kTop, kBottom - y});
    if (edge < 1) return kGreyDark;
    if (edge < 2) return kGreyLight;
    uint8_t c = kGrey;
    if (scroll(p, &c)) return c;
    if (rose_head(p, &c)) return c;
    if (leaf(p, {47, 72}, {24, 58}, 7, &c)) return c;
    if (leaf(p, {52, 80}, {76, 70}, 6.5, &c)) return c;
    // The stem curves gently down from the head, with two thorns.
    const double sx = 50 + 3 * std::sin((y - 60) / 14);
    if (y > 60 && y < 96 && std::fabs(x - sx) < 1.6) return std::fabs(x - sx) < 0.7 ? kLeaf : kStem;
    for (Vec t : {Vec{53.5, 77}, Vec{48, 88}}) {
        const double dx = x - t.x, dy = y - t.y;
        if (dy > -1.5 && dy < 1.5 && std::fabs(dx) < 2.5 - std::fabs(dy)) return kStem;
    }
    // The head's shadow on the grey.
    if (rose_head({x - 3, y - 3}, &c)) return kGreyMid;
    return kGrey;
}

}  // namespace

Picture draw_rose() {
    Picture p;
    p.set_entry(kBlack, 0, 0, 0);
    p.set_entry(kGrey, 48, 48, 50);
    p.set_entry(kGreyLight, 58, 58, 60);
    p.set_entry(kGreyMid, 34, 34, 38);
    p.set_entry(kGreyDark, 18, 18, 22);
    p.set_entry(kRose0, 20, 1, 4);
    p.set_entry(kRose1, 34, 3, 6);
    p.set_entry(kRose2, 48, 6, 9);
    p.set_entry(kRose3, 60, 14, 16);
    p.set_entry(kRose4, 63, 36, 34);
    p.set_entry(kLeafDark, 6, 18, 6);
    p.set_entry(kLeaf, 14, 32, 10);
    p.set_entry(kLeafLight, 28, 46, 16);
    p.set_entry(kStem, 30, 24, 8);
    p.fill(kBlack);
    render_majority(p, 0, 0, 101, 104, shade_rose, 3);
    return p;
}

}  // namespace art
