// A bold stroke alphabet of our own: each capital is a few centre lines on a grid 6 units high
// (y downwards), drawn with a round pen of any width.
#include <cmath>
#include <map>

#include "art.h"

namespace art {
namespace {

constexpr double kPi = 3.14159265358979323846;

Stroke line(std::initializer_list<Vec> points) { return Stroke{std::vector<Vec>(points)}; }

// Elliptic arc from angle a0 to a1 in degrees (0 = right, 90 = down), with optional lead-in
// and lead-out points.
Stroke arc(double cx, double cy, double rx, double ry, double a0, double a1,
           std::vector<Vec> before = {}, std::vector<Vec> after = {}) {
    // The lead-in and lead-out points join the arc in one stroke, so straight lines connect them
    // to its ends.
    Stroke s;
    s.points = before;
    // One step per 12 degrees, but at least four: a half circle gets 15 steps and 16 points. The
    // loop includes both ends, so the arc meets its neighbours exactly.
    const int steps = std::max(4, int(std::fabs(a1 - a0) / 12));
    for (int i = 0; i <= steps; ++i) {
        const double a = (a0 + (a1 - a0) * i / steps) * kPi / 180;
        s.points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    s.points.insert(s.points.end(), after.begin(), after.end());
    return s;
}

std::map<char, Glyph> make_font() {
    std::map<char, Glyph> f;
    f['A'] = {4, {line({{0, 6}, {2, 0}, {4, 6}}), line({{0.75, 3.9}, {3.25, 3.9}})}};
    f['B'] = {4,
              {arc(2.4, 1.5, 1.5, 1.5, -90, 90, {{0, 3}, {0, 0}}, {{0, 3}}),
               arc(2.5, 4.5, 1.5, 1.5, -90, 90, {{0, 3}}, {{0, 6}, {0, 3}})}};
    // Falling angles run anticlockwise on screen: from the upper right over the top, down the left
    // side and along the bottom, leaving the gap at the right.
    f['C'] = {4, {arc(2.1, 3, 2.1, 3, -45, -315)}};
    f['D'] = {4, {arc(1.2, 3, 2.8, 3, -90, 90, {{0, 6}, {0, 0}}, {{0, 6}})}};
    f['E'] = {3.6, {line({{3.6, 0}, {0, 0}, {0, 6}, {3.6, 6}}), line({{0, 3}, {3, 3}})}};
    f['F'] = {3.6, {line({{3.6, 0}, {0, 0}, {0, 6}}), line({{0, 3}, {3, 3}})}};
    // Carrying on to -360 ends the curve at the right edge (4.2, 3), from where the lead-out draws
    // the bar inwards.
    f['G'] = {4.2, {arc(2.1, 3, 2.1, 3, -45, -360, {}, {{2.4, 3}})}};
    f['H'] = {4, {line({{0, 0}, {0, 6}}), line({{4, 0}, {4, 6}}), line({{0, 3}, {4, 3}})}};
    f['I'] = {0, {line({{0, 0}, {0, 6}})}};
    f['J'] = {3, {arc(1.5, 4.5, 1.5, 1.5, 0, 180, {{3, 0}}, {})}};
    f['K'] = {4, {line({{0, 0}, {0, 6}}), line({{4, 0}, {0, 3.6}}), line({{1.4, 2.4}, {4, 6}})}};
    f['L'] = {3.4, {line({{0, 0}, {0, 6}, {3.4, 6}})}};
    f['M'] = {5, {line({{0, 6}, {0, 0}, {2.5, 4}, {5, 0}, {5, 6}})}};
    f['N'] = {4, {line({{0, 6}, {0, 0}, {4, 6}, {4, 0}})}};
    f['O'] = {4.4, {arc(2.2, 3, 2.2, 3, 0, 360)}};
    f['P'] = {4, {arc(2.4, 1.6, 1.6, 1.6, -90, 90, {{0, 6}, {0, 0}}, {{0, 3.2}})}};
    f['Q'] = {4.4, {arc(2.2, 3, 2.2, 3, 0, 360), line({{2.6, 4.4}, {4.4, 6.2}})}};
    f['R'] = {4,
              {arc(2.4, 1.6, 1.6, 1.6, -90, 90, {{0, 6}, {0, 0}}, {{0, 3.2}}),
               line({{2.2, 3.2}, {4, 6}})}};
    // The upper arc ends at (2, 3), exactly where the lower one begins, so the two strokes read as
    // one curve.
    f['S'] = {4, {arc(2, 1.5, 2, 1.5, -15, -270), arc(2, 4.5, 2, 1.5, -90, 165)}};
    f['T'] = {4, {line({{0, 0}, {4, 0}}), line({{2, 0}, {2, 6}})}};
    f['U'] = {4, {arc(2, 4, 2, 2, 180, 0, {{0, 0}}, {{4, 0}})}};
    f['V'] = {4, {line({{0, 0}, {2, 6}, {4, 0}})}};
    f['W'] = {5.4, {line({{0, 0}, {1.35, 6}, {2.7, 1.6}, {4.05, 6}, {5.4, 0}})}};
    f['X'] = {4, {line({{0, 0}, {4, 6}}), line({{4, 0}, {0, 6}})}};
    f['Y'] = {4, {line({{0, 0}, {2, 3}, {4, 0}}), line({{2, 3}, {2, 6}})}};
    f['Z'] = {4, {line({{0, 0}, {4, 0}, {0, 6}, {4, 6}})}};
    f['0'] = {3.6, {arc(1.8, 3, 1.8, 3, 0, 360)}};
    f['1'] = {2.4, {line({{0, 1.2}, {1.6, 0}, {1.6, 6}})}};
    f['2'] = {4, {arc(2, 1.8, 2, 1.8, -160, 20, {}, {{0, 6}, {4, 6}})}};
    f['3'] = {4, {arc(2, 1.5, 1.9, 1.5, -160, 90, {}, {{1.4, 3}}), arc(2, 4.5, 2, 1.5, -90, 160)}};
    f['4'] = {4, {line({{3, 6}, {3, 0}, {0, 4.2}, {4, 4.2}})}};
    f['5'] = {4, {arc(2, 4, 2, 2, -140, 150, {{3.8, 0}, {0.4, 0}, {0.2, 2.7}})}};
    // The second arc starts at (0, 4), the leftmost point of the ring, and sweeps up to about
    // (2.6, 0.2). The 9 is the same figure turned by half a circle.
    f['6'] = {4, {arc(2, 4, 2, 2, 0, 360), arc(4, 4, 4, 4, 180, 250)}};
    f['7'] = {4, {line({{0, 0}, {4, 0}, {1.4, 6}})}};
    f['8'] = {4, {arc(2, 1.5, 1.7, 1.5, 0, 360), arc(2, 4.5, 2, 1.5, 0, 360)}};
    f['9'] = {4, {arc(2, 2, 2, 2, 0, 360), arc(0, 2, 4, 4, 0, 70)}};
    // Two equal points make a zero-length segment, which a round pen turns into a dot; the foot of
    // the exclamation mark works the same way.
    f['.'] = {0, {line({{0, 6}, {0, 6}})}};
    // The tail goes down to 7, below the 6-unit capital height, so the text's box grows downwards
    // with it.
    f[','] = {0.6, {line({{0.6, 6}, {0, 7}})}};
    f['-'] = {2.4, {line({{0, 3.4}, {2.4, 3.4}})}};
    f['!'] = {0, {line({{0, 0}, {0, 4}}), line({{0, 6}, {0, 6}})}};
    f['\''] = {0, {line({{0, 0}, {0, 1.6}})}};
    f['&'] = {4.2, {arc(1.5, 1.4, 1.2, 1.3, 40, -220, {{4.2, 6}}, {{3.8, 3.6}})}};
    f[' '] = {2.2, {}};
    return f;
}

}  // namespace

// The font is built on the first call and never changes, so returned references stay valid. A
// character without a glyph, such as a lower-case letter, is treated as a space, which make_font
// must therefore define.
const Glyph& glyph(char c) {
    static const std::map<char, Glyph> font = make_font();
    const auto it = font.find(c);
    return it == font.end() ? font.at(' ') : it->second;
}

// Result is in grid units, so callers multiply it by the horizontal scale. Spacing goes only
// between characters: "IT" with spacing 2 is 0 + 2 + 4 = 6. Slant is not included.
double text_width(const std::string& text, double spacing) {
    double w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        w += glyph(text[i]).width;
        if (i + 1 < text.size()) w += spacing;
    }
    return w;
}

TextLayout layout_text(const std::string& text, Vec origin, double scale_x, double scale_y,
                       double spacing, double slant) {
    TextLayout layout;
    double pen = 0;
    for (char c : text) {
        const Glyph& g = glyph(c);
        PlacedGlyph placed;
        for (const Stroke& s : g.strokes) {
            for (size_t i = 0; i < s.points.size(); ++i) {
                // A stroke with a single point is paired with itself and becomes a dot; in longer
                // strokes the last point has no partner and ends the loop.
                const size_t j = s.points.size() == 1 ? i : i + 1;
                if (j >= s.points.size()) break;
                auto place = [&](Vec v) {
                    // Slant shears the text about the baseline at y = 6: with 0.2, the top of a
                    // capital moves right by 1.2 units and its foot stays put.
                    return Vec{origin.x + (pen + v.x + slant * (6 - v.y)) * scale_x,
                               origin.y + v.y * scale_y};
                };
                const Vec a = place(s.points[i]), b = place(s.points[j]);
                placed.segments.push_back({a, b});
                for (Vec v : {a, b}) {
                    placed.min_x = std::min(placed.min_x, v.x);
                    placed.max_x = std::max(placed.max_x, v.x);
                    placed.min_y = std::min(placed.min_y, v.y);
                    placed.max_y = std::max(placed.max_y, v.y);
                }
            }
        }
        // A space has no segments, so it adds no glyph to the layout and its still inverted box is
        // not merged, yet the pen below moves on. Text without any strokes leaves the layout's own
        // box inverted.
        if (!placed.segments.empty()) {
            layout.min_x = std::min(layout.min_x, placed.min_x);
            layout.max_x = std::max(layout.max_x, placed.max_x);
            layout.min_y = std::min(layout.min_y, placed.min_y);
            layout.max_y = std::max(layout.max_y, placed.max_y);
            layout.glyphs.push_back(std::move(placed));
        }
        pen += g.width + spacing;
    }
    return layout;
}

// With no glyphs the result stays at 1e9, which reads as far away from everything. The distance is
// to the centre lines, so callers compare it with their pen's half-width.
double text_distance(const TextLayout& layout, Vec p, Vec* direction) {
    double best = 1e9;
    Vec best_point{};
    for (const PlacedGlyph& g : layout.glyphs) {
        // A glyph whose box is further away than the best distance so far cannot be nearer.
        const double dx = std::max({g.min_x - p.x, 0.0, p.x - g.max_x});
        const double dy = std::max({g.min_y - p.y, 0.0, p.y - g.max_y});
        // Each axis gap alone is a lower bound on the true distance, so this test needs no square
        // root and skips no nearer glyph.
        if (dx >= best || dy >= best) continue;
        for (const auto& [a, b] : g.segments) {
            Vec q;
            const double d = segment_distance(p, a, b, &q);
            if (d < best) {
                best = d;
                best_point = q;
            }
        }
    }
    // On a centre line there is no direction to give, so the vector is zero there instead of the
    // result of dividing by almost nothing.
    if (direction) {
        direction->x = best > 1e-9 ? (p.x - best_point.x) / best : 0;
        direction->y = best > 1e-9 ? (p.y - best_point.y) / best : 0;
    }
    return best;
}

}  // namespace art
