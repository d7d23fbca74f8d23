/*
 * Turns continuous shader functions into palette indices and supplies the distance, polygon and
 * noise maths such shaders can be built from. render averages samples in colour and hands the mean
 * to nearest, while render_majority counts index votes and never reads the palette. Palette
 * entries must therefore be set before render or render_indices runs. None of the renderers clips,
 * so the rectangle has to lie inside the picture.
 */
#include <algorithm>
#include <cmath>

#include "art.h"

namespace art {

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(Rgb a, double f) { return {a.r * f, a.g * f, a.b * f}; }

// 6-bit components are widened to 8 bits by repeating their top bits, so that the decoder's
// shift by 2 gives them back exactly.
void Picture::set_entry(int index, int r6, int g6, int b6) {
    const int c[3] = {r6, g6, b6};
    for (int k = 0; k < 3; ++k) {
        // Clamping keeps the shift inside a byte: 70 becomes 63 and is stored as 255, while 32 is
        // stored as 130 and reads back as 32.
        const int v = std::clamp(c[k], 0, 63);
        palette[size_t(index) * 3 + size_t(k)] = uint8_t((v << 2) | (v >> 4));
    }
}

Rgb Picture::entry(int index) const {
    const size_t i = size_t(index) * 3;
    return {double(palette[i] >> 2), double(palette[i + 1] >> 2), double(palette[i + 2] >> 2)};
}

void Picture::fill(uint8_t colour) { pixels.fill(colour); }

// The set must not be empty, because its first member is the starting answer. Distance is squared
// and weighted 3:4:2, so a miss of 2 in green costs 16 but in blue only 8. On a tie the colour
// listed earlier wins.
uint8_t nearest(const Picture& picture, const std::vector<uint8_t>& allowed, Rgb colour) {
    uint8_t best = allowed.front();
    double best_distance = 1e30;
    for (uint8_t index : allowed) {
        const Rgb e = picture.entry(index);
        const double dr = e.r - colour.r, dg = e.g - colour.g, db = e.b - colour.b;
        const double d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best_distance) {
            best_distance = d;
            best = index;
        }
    }
    return best;
}

void render(Picture& picture, int x0, int y0, int width, int height,
            const std::vector<uint8_t>& allowed, const Shader& shader, int ss) {
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            Rgb sum;
            for (int j = 0; j < ss; ++j) {
                for (int i = 0; i < ss; ++i) {
                    // Samples sit at the centres of the sub-cells: with ss = 2, pixel 10 is
                    // sampled at 10.25 and 10.75.
                    const Rgb c = shader(x + (i + 0.5) / ss, y + (j + 0.5) / ss);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                }
            }
            picture.at(x, y) = nearest(picture, allowed, scale(sum, 1.0 / (ss * ss)));
        }
    }
}

void render_indices(Picture& picture, int x0, int y0, int width, int height,
                    const std::vector<uint8_t>& allowed, const IndexShader& shader, int ss) {
    // Samples are blended as colours, so a pixel can end up with an allowed index that no sample
    // named.
    render(
        picture, x0, y0, width, height, allowed,
        [&](double x, double y) { return picture.entry(shader(x, y)); }, ss);
}

void render_majority(Picture& picture, int x0, int y0, int width, int height,
                     const IndexShader& shader, int ss) {
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            std::array<int, 256> votes{};
            for (int j = 0; j < ss; ++j) {
                for (int i = 0; i < ss; ++i)
                    ++votes[shader(x + (i + 0.5) / ss, y + (j + 0.5) / ss)];
            }
            picture.at(x, y) =
                uint8_t(std::max_element(votes.begin(), votes.end()) - votes.begin());
        }
    }
}

double segment_distance(Vec p, Vec a, Vec b, Vec* nearest_point) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = 0;
    // A segment of zero length keeps t = 0 and acts as a point, which the dots of the stroke font
    // rely on.
    if (length2 > 0) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
    const Vec q{a.x + t * dx, a.y + t * dy};
    if (nearest_point) *nearest_point = q;
    return std::hypot(p.x - q.x, p.y - q.y);
}

bool inside_polygon(Vec p, const std::vector<Vec>& polygon) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec a = polygon[i], b = polygon[j];
        // Counting an end as above only when strictly greater makes a shared vertex count once,
        // and also rules out horizontal edges, whose division would be by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double smoothstep(double e0, double e1, double v) {
    const double t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

double lattice_noise(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xFFFFFF) / double(0xFFFFFF);
}

double value_noise(double x, double y, uint32_t seed) {
    // floor, unlike a cast, keeps cells continuous below zero: -0.25 falls in cell -1 at 0.75.
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const double tx = smoothstep(0, 1, x - fx), ty = smoothstep(0, 1, y - fy);
    const double a = lattice_noise(ix, iy, seed), b = lattice_noise(ix + 1, iy, seed);
    const double c = lattice_noise(ix, iy + 1, seed), d = lattice_noise(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

}  // namespace art
