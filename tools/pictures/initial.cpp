// Picture 1: an illuminated initial U in the top-left 100 x 100, a bevelled red letter with
// gold serifs on an orange lattice ground with green tendrils, in a gold frame. Exactly fifteen
// colours, all in 18..198; 18 is the dark outline and everything outside the artwork.
#include <cmath>

#include "art.h"

namespace art {
namespace {

enum : uint8_t {
    kDark = 18,
    kGround = 184,
    kLattice = 185,
    kGroundLight = 186,
    kGoldLight = 187,
    kGold = 188,
    kGoldDark = 189,
    kRedLight = 190,
    kRed = 191,
    kRedDark = 192,
    kGroundShadow = 193,
    kGreen = 194,
    kGreenLight = 195,
    kWhite = 196,
    kBlue = 197,
};

constexpr double kPi = 3.14159265358979323846;
// The face the cube shows is rows 2..101: the artwork sits inside a dark border on all its sides.
constexpr double kLeft = 2, kRight = 98, kTop = 4, kBottom = 100;

// Distance to the letter's centre line and the pen half-width there: a thick left stem, a thin
// right one, joined by a bowl.
double letter_distance(Vec p, double* half_width, Vec* normal) {
    Stroke path;
    path.points.push_back({36, 26});
    for (int i = 0; i <= 18; ++i) {
        const double a = kPi - kPi * i / 18;
        path.points.push_back({50 + 14 * std::cos(a), 62 + 18 * std::sin(a)});
    }
    path.points.push_back({64, 26});
    double best = 1e9;
    size_t best_i = 0;
    Vec best_q;
    for (size_t i = 0; i + 1 < path.points.size(); ++i) {
        Vec q;
        const double d = segment_distance(p, path.points[i], path.points[i + 1], &q);
        if (d < best) best = d, best_i = i, best_q = q;
    }
    // The pen thins along the path from 8.5 to 3.5, as a broad nib would.
    const double along = double(best_i) / double(path.points.size() - 2);
    *half_width = 8.5 - 5.0 * smoothstep(0.35, 0.85, along);
    // The right stem runs on below the bowl into a tail that flicks to the right.
    const Vec tail[3] = {{64, 60}, {64, 80}, {72, 86}};
    for (int i = 0; i < 2; ++i) {
        Vec q;
        const double d = segment_distance(p, tail[i], tail[i + 1], &q);
        if (d - 3.5 < best - *half_width) {
            best = d, best_q = q;
            *half_width = 3.5;
        }
    }
    normal->x = best > 1e-9 ? (p.x - best_q.x) / best : 0;
    normal->y = best > 1e-9 ? (p.y - best_q.y) / best : 0;
    return best;
}

// Curling tendrils in the four corners of the ground.
bool on_tendril(Vec p, bool* leaf) {
    const Vec centres[4] = {{18, 20}, {82, 20}, {18, 84}, {82, 84}};
    for (int k = 0; k < 4; ++k) {
        const double dx = p.x - centres[k].x, dy = p.y - centres[k].y;
        const double r = std::hypot(dx, dy);
        if (r > 13) continue;
        const double mirror = (k % 2) ? -1 : 1;
        double a = std::atan2(dy, dx * mirror);
        // A spiral r = 2 + 1.6 a over one and a half turns.
        for (int turn = 0; turn < 2; ++turn) {
            const double theta = a + 2 * kPi * turn + (a < 0 ? 2 * kPi : 0);
            const double spiral = 2.5 + 1.5 * theta;
            if (std::fabs(r - spiral) < 1.0 && theta < 3.2 * kPi / 1.6 * 1.3) return true;
        }
        // A leaf at the outer end of the spiral.
        const Vec tip{centres[k].x + mirror * 9, centres[k].y - 7};
        if (std::hypot((p.x - tip.x) / 4.5, (p.y - tip.y) / 2.5) < 1) {
            *leaf = true;
            return true;
        }
    }
    return false;
}

uint8_t shade_initial(double x, double y) {
    const Vec p{x, y};
    if (x < kLeft || x >= kRight || y < kTop || y >= kBottom) return kDark;
    // The gold frame: light top and left edges, dark bottom and right ones.
    const double d = std::min({x - kLeft, kRight - x, y - kTop, kBottom - y});
    if (d < 5) {
        for (Vec c : {Vec{kLeft + 2.5, kTop + 2.5}, Vec{kRight - 2.5, kTop + 2.5},
                      Vec{kLeft + 2.5, kBottom - 2.5}, Vec{kRight - 2.5, kBottom - 2.5}}) {
            if (std::hypot(x - c.x, y - c.y) < 2.2) return kBlue;
        }
        if (d < 1) return (x - kLeft == d || y - kTop == d) ? kGoldLight : kGoldDark;
        return kGold;
    }
    double half = 0;
    Vec n;
    const double dist = letter_distance(p, &half, &n);
    // Serifs: gold bars across the tops of the stems.
    for (double cx : {36.0, 64.0}) {
        const double w = cx < 50 ? 13 : 9;
        if (std::fabs(x - cx) < w && y >= 18 && y < 26) {
            if (std::fabs(x - cx) > w - 1.2 || y < 19 || y >= 25) return kDark;
            return y < 21 ? kGoldLight : (y < 23 ? kGold : kGoldDark);
        }
    }
    if (dist < half) {
        // Bevel: the rim lit from the upper left, the lower right in shadow, a glint on top.
        const double depth = half - dist;
        const double light = -(n.x * 0.6 + n.y * 0.8);
        if (depth < 2.5 && light > 0.35) return depth < 1 && light > 0.8 ? kWhite : kRedLight;
        if (depth < 2.5 && light < -0.35) return kRedDark;
        return kRed;
    }
    if (dist < half + 1.2) return kDark;
    // The letter's shadow on the ground.
    Vec n2;
    double half2 = 0;
    if (letter_distance({x - 3, y - 3}, &half2, &n2) < half2 + 1.2) return kGroundShadow;
    bool leaf = false;
    if (on_tendril(p, &leaf)) return leaf ? kGreenLight : kGreen;
    // Ground: an argyle of two oranges with a bright pip where four diamonds meet.
    const double u = (x + y + 400) / 26, v = (x - y + 400) / 26;
    const double fu = u - std::floor(u), fv = v - std::floor(v);
    if (std::fabs(fu - 0.5) + std::fabs(fv - 0.5) > 0.86) return kGroundLight;
    return (int(std::floor(u)) + int(std::floor(v))) % 2 ? kGround : kLattice;
}

}  // namespace

Picture draw_initial() {
    Picture p;
    p.set_entry(kDark, 12, 5, 2);
    p.set_entry(kGround, 58, 30, 6);
    p.set_entry(kLattice, 44, 20, 3);
    p.set_entry(kGroundLight, 63, 46, 16);
    p.set_entry(kGoldLight, 63, 58, 30);
    p.set_entry(kGold, 52, 38, 10);
    p.set_entry(kGoldDark, 30, 19, 4);
    p.set_entry(kRedLight, 63, 24, 16);
    p.set_entry(kRed, 46, 8, 6);
    p.set_entry(kRedDark, 26, 3, 4);
    p.set_entry(kGroundShadow, 36, 16, 3);
    p.set_entry(kGreen, 12, 30, 8);
    p.set_entry(kGreenLight, 30, 48, 12);
    p.set_entry(kWhite, 63, 62, 52);
    p.set_entry(kBlue, 12, 20, 48);
    p.fill(kDark);
    render_majority(p, 0, 0, 100, 100, shade_initial, 3);
    return p;
}

}  // namespace art
