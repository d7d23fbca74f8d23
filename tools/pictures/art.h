// Drawing kit of the picture generator: a 320 x 200 indexed picture, a supersampling renderer
// that quantises to a picture's own colour set, plane geometry and a stroke font.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace art {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Colours are worked out on the DAC's 6-bit scale, 0..63 per component.
struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb mix(Rgb a, Rgb b, double t);
Rgb scale(Rgb a, double f);

struct Picture {
    std::array<uint8_t, kWidth * kHeight> pixels{};
    std::array<uint8_t, 768> palette{};  // 8-bit components as stored in the record
    void set_entry(int index, int r6, int g6, int b6);
    Rgb entry(int index) const;
    uint8_t& at(int x, int y) { return pixels[size_t(y) * kWidth + size_t(x)]; }
    void fill(uint8_t colour);
};

using Shader = std::function<Rgb(double x, double y)>;

// Draws the shader over the rectangle with ss x ss samples per pixel; every pixel takes the
// allowed colour nearest to the mean of its samples.
void render(Picture& picture, int x0, int y0, int width, int height,
            const std::vector<uint8_t>& allowed, const Shader& shader, int ss);
// The same, with the shader naming palette entries directly.
using IndexShader = std::function<uint8_t(double x, double y)>;
void render_indices(Picture& picture, int x0, int y0, int width, int height,
                    const std::vector<uint8_t>& allowed, const IndexShader& shader, int ss);

// Each pixel takes the index most of its samples name (ties: the lowest such index), for
// pictures whose colours must not be blended.
void render_majority(Picture& picture, int x0, int y0, int width, int height,
                     const IndexShader& shader, int ss);

uint8_t nearest(const Picture& picture, const std::vector<uint8_t>& allowed, Rgb colour);

// Geometry.
struct Vec {
    double x = 0, y = 0;
};
double segment_distance(Vec p, Vec a, Vec b, Vec* nearest_point = nullptr);
bool inside_polygon(Vec p, const std::vector<Vec>& polygon);
double clamp01(double v);
double smoothstep(double e0, double e1, double v);
// Deterministic hash noise in 0..1 for integer lattice points.
double lattice_noise(int x, int y, uint32_t seed);
double value_noise(double x, double y, uint32_t seed);

// Stroke font: capitals, digits and a little punctuation on a grid 6 units high.
struct Stroke {
    std::vector<Vec> points;
};
struct Glyph {
    double width = 4;
    std::vector<Stroke> strokes;
};
const Glyph& glyph(char c);
double text_width(const std::string& text, double spacing);

// Distance from p to the centre lines of the text laid out from origin (top-left of the capital
// height) at the given scale (pixels per grid unit); direction gets the unit vector from the
// nearest centre-line point to p.
struct PlacedGlyph {
    std::vector<std::pair<Vec, Vec>> segments;  // in picture coordinates
    double min_x = 1e9, min_y = 1e9, max_x = -1e9, max_y = -1e9;
};
struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    double min_x = 1e9, min_y = 1e9, max_x = -1e9, max_y = -1e9;
};
TextLayout layout_text(const std::string& text, Vec origin, double scale_x, double scale_y,
                       double spacing, double slant = 0);
double text_distance(const TextLayout& layout, Vec p, Vec* direction = nullptr);

// The five pictures.
Picture draw_title_card();
Picture draw_initial();
Picture draw_rose();
Picture draw_greetings();
Picture draw_leaves();

}  // namespace art
