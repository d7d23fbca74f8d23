// Picture 0: the title card. A chrome title with a black outline and a drop shadow, a broken
// chain beneath it, a gold frame with corner rosettes, on a light vertical gradient. Colours 0
// and 176..223 only: the second scene repaints most of the other entries.
#include <cmath>

#include "art.h"

namespace art {
namespace {

constexpr uint8_t kBackFirst = 176, kBackCount = 10;  // background, top to bottom
constexpr uint8_t kChromeFirst = 186, kChromeCount = 14;
constexpr uint8_t kGoldFirst = 200, kGoldCount = 10;     // dark to light
constexpr uint8_t kSteelFirst = 210, kSteelCount = 4;    // dark to light
constexpr uint8_t kShadowFirst = 214, kShadowCount = 4;  // background in shadow
constexpr uint8_t kPanelFirst = 218, kPanelCount = 6;    // the plaque's face, top to bottom

const Rgb kBlack{0, 0, 0};

struct Ramp {
    std::vector<Rgb> stops;
    Rgb at(double t) const {
        t = clamp01(t) * double(stops.size() - 1);
        const size_t i = std::min(size_t(t), stops.size() - 2);
        return mix(stops[i], stops[i + 1], t - double(i));
    }
};

const Ramp kBackground{{{50, 54, 60}, {57, 58, 58}, {62, 59, 50}}};
const Ramp kPanel{{{4, 6, 22}, {14, 8, 30}, {24, 10, 34}}};
const Ramp kShadow{{{34, 36, 42}, {42, 39, 32}}};
const Ramp kGold{{{16, 8, 1}, {40, 24, 4}, {58, 42, 12}, {63, 60, 38}}};
const Ramp kSteel{{{10, 12, 16}, {34, 38, 44}, {60, 62, 63}}};
// Chrome: sky above the horizon, earth below it.
const Ramp kSky{{{63, 63, 63}, {40, 50, 63}, {14, 22, 46}}};
const Ramp kEarth{{{22, 12, 6}, {52, 34, 12}, {63, 56, 36}}};

constexpr double kTitleTop = 70, kTitleHeight = 40;
constexpr double kPen = 3.6, kOutline = 1.0;

// The plaque that frames the title, hung from the top of the screen by two chains.
constexpr double kPlaqueLeft = 14, kPlaqueRight = 306, kPlaqueTop = 52, kPlaqueBottom = 128;
constexpr double kBorder = 5;

const TextLayout& title_layout() {
    static const TextLayout layout = [] {
        const std::string text = "UNCHAINED";
        const double spacing = 2.6, sx = 5.0;
        const double width = text_width(text, spacing) * sx;
        return layout_text(text, {160 - width / 2, kTitleTop}, sx, kTitleHeight / 6, spacing);
    }();
    return layout;
}

// Chrome by height alone, so that each stroke is one colour along a row.
Rgb chrome(double y) {
    const double t = (y - (kTitleTop - kPen)) / (kTitleHeight + 2 * kPen);
    const double horizon = 0.55;
    return t < horizon ? kSky.at(t / horizon) : kEarth.at((t - horizon) / (1 - horizon));
}

bool in_title(Vec p, double grow) {
    const TextLayout& t = title_layout();
    if (p.x < t.min_x - 8 || p.x > t.max_x + 8 || p.y < t.min_y - 8 || p.y > t.max_y + 8) {
        return false;
    }
    return text_distance(t, p) < kPen + grow;
}

const TextLayout& tagline_layout() {
    static const TextLayout layout = [] {
        const std::string text = "A DEMO IN EIGHT SCENES";
        const double spacing = 2.2, sx = 1.5;
        const double width = text_width(text, spacing) * sx;
        return layout_text(text, {160 - width / 2, 152}, sx, 9.0 / 6, spacing);
    }();
    return layout;
}

bool in_tagline(Vec p) {
    const TextLayout& t = tagline_layout();
    if (p.x < t.min_x - 3 || p.x > t.max_x + 3 || p.y < t.min_y - 3 || p.y > t.max_y + 3) {
        return false;
    }
    return text_distance(t, p) < 0.95;
}

// Steel shade (0 dark .. 1 light) where p lies on one of the two hanging chains, or -1.
double chain_shade(Vec p) {
    for (double cx : {46.0, 274.0}) {
        const double dx = p.x - cx;
        if (std::fabs(dx) > 6 || p.y > kPlaqueTop + 2) continue;
        // Links alternate: a ring seen face on, then one seen edge on.
        const double pitch = 11;
        const double k = std::floor((p.y + 3) / pitch);
        const double dy = p.y + 3 - (k + 0.5) * pitch;
        if (int(k) % 2 == 0) {
            const double r = std::hypot(dx / 4.2, dy / 6.8);
            if (r < 1 && r > 0.45) return clamp01(0.5 - 0.5 * dx / 4.2);
        } else if (std::fabs(dx) < 1.3 && std::fabs(dy) < 7) {
            return 0.8;
        }
    }
    return -1;
}

// The plaque's gold border (0 dark .. 1 light), or -1 inside and outside it.
double plaque_shade(Vec p) {
    if (p.x < kPlaqueLeft || p.x >= kPlaqueRight || p.y < kPlaqueTop || p.y >= kPlaqueBottom) {
        return -1;
    }
    const double l = p.x - kPlaqueLeft, r = kPlaqueRight - p.x;
    const double t = p.y - kPlaqueTop, b = kPlaqueBottom - p.y;
    const double d = std::min({l, r, t, b});
    if (d >= kBorder) {
        // A fine dark line inside the border.
        return d < kBorder + 1 ? 0.0 : -1;
    }
    // Lit on the top and left sides, shaded on the bottom and right.
    if (d == t || d == l) return d < 1 ? 1.0 : 0.75;
    return d < 1 ? 0.15 : 0.4;
}

// Rosettes over the plaque's corners: dark ring, petals, bright boss.
double rosette_shade(Vec p) {
    for (double cx : {kPlaqueLeft + kBorder / 2, kPlaqueRight - kBorder / 2}) {
        for (double cy : {kPlaqueTop + kBorder / 2, kPlaqueBottom - kBorder / 2}) {
            const double dx = p.x - cx, dy = p.y - cy;
            const double r = std::hypot(dx, dy);
            if (r > 10) continue;
            if (r < 2.6) return 1.0;
            if (r < 3.8) return 0.05;
            const double petals = std::fabs(std::cos(4 * std::atan2(dy, dx)));
            if (r < 6.5 + 3.5 * petals) return dy < 0 ? 0.8 : 0.45;
        }
    }
    return -1;
}

Rgb shade_title_card(double x, double y) {
    const Vec p{x, y};
    const double rosette = rosette_shade(p);
    if (rosette >= 0) return kGold.at(rosette);
    const double plaque = plaque_shade(p);
    if (plaque >= 0) return kGold.at(plaque);
    if (in_title(p, 0)) return chrome(y);
    if (in_title(p, kOutline)) return kBlack;
    // The letters stand out of the plaque: their extrusion runs down and to the right.
    for (int k = 1; k <= 3; ++k) {
        if (in_title({x - k, y - k}, kOutline)) return kBlack;
    }
    const bool on_plaque =
        x > kPlaqueLeft && x < kPlaqueRight && y > kPlaqueTop && y < kPlaqueBottom;
    if (on_plaque) {
        return kPanel.at((y - kPlaqueTop) / (kPlaqueBottom - kPlaqueTop));
    }
    if (in_tagline(p)) return kGold.at(0.1);
    // A rule with a diamond under the tagline.
    if (std::fabs(x - 160) + std::fabs(y - 173) * 1.6 < 7) {
        return kGold.at(std::fabs(x - 160) < 2.5 ? 1.0 : 0.6);
    }
    if (y >= 172 && y < 174 && std::fabs(x - 160) < 90) return kGold.at(y < 173 ? 0.8 : 0.3);
    for (double cx : {62.0, 258.0}) {
        if (std::hypot(x - cx, (y - 173) * 1.2) < 3) return kGold.at(0.7);
    }
    const double c = chain_shade(p);
    if (c >= 0) return kSteel.at(c);
    const double t = y / 200;
    // The plaque casts a shadow down and to the right.
    const Vec behind{x - 5, y - 5};
    if (behind.x > kPlaqueLeft && behind.x < kPlaqueRight && behind.y > kPlaqueTop &&
        behind.y < kPlaqueBottom) {
        return kShadow.at(t);
    }
    return kBackground.at(t);
}

void set_ramp(Picture& p, uint8_t first, uint8_t count, const Ramp& ramp) {
    for (int i = 0; i < count; ++i) {
        const Rgb c = ramp.at(count == 1 ? 0 : double(i) / (count - 1));
        p.set_entry(first + i, int(c.r + 0.5), int(c.g + 0.5), int(c.b + 0.5));
    }
}

}  // namespace

Picture draw_title_card() {
    Picture p;
    p.set_entry(0, 0, 0, 0);
    set_ramp(p, kBackFirst, kBackCount, kBackground);
    // Half the chrome entries for the sky, half for the earth.
    for (int i = 0; i < kChromeCount; ++i) {
        const Rgb c = i < 7 ? kSky.at(i / 6.0) : kEarth.at((i - 7) / 6.0);
        p.set_entry(kChromeFirst + i, int(c.r + 0.5), int(c.g + 0.5), int(c.b + 0.5));
    }
    set_ramp(p, kGoldFirst, kGoldCount, kGold);
    set_ramp(p, kSteelFirst, kSteelCount, kSteel);
    set_ramp(p, kShadowFirst, kShadowCount, kShadow);
    set_ramp(p, kPanelFirst, kPanelCount, kPanel);
    std::vector<uint8_t> allowed{0};
    for (int i = 176; i <= 223; ++i) allowed.push_back(uint8_t(i));
    render(p, 0, 0, kWidth, kHeight, allowed, shade_title_card, 1);
    return p;
}

}  // namespace art
