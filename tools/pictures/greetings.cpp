// Picture 3: the greetings card. A bottle with its label at the left, a column of greetings to
// (invented) groups at the right, on a blue wall. Colours 16 and 33..44 only; entry k of the
// palette is a darker copy of entry 32 + k, so clearing bit 5 of a colour casts a shadow on it.
// Colour 32 stays unused: its shadow would be entry 0, which the card's palette never sets.
#include <cmath>
#include <string>

#include "art.h"

namespace art {
namespace {

enum : uint8_t {
    kBlack = 16,
    kWall = 44,
    kCream = 33,
    kWallMid = 34,
    kWallLight = 35,
    kRed = 36,
    kRedDark = 37,
    kGold = 38,
    kGoldLight = 39,
    kGlassDark = 40,
    kGlass = 41,
    kGlassLight = 42,
    kWhite = 43,
};

const char* const kGreetings[] = {
    "NEON FOXES",   "PIXEL MONKS",  "COPPER OWLS", "LAZY RASTER",
    "GLASS BEETLE", "VELVET BYTES", "NORTH TAPE",  "TIN LIZARDS",
};

struct Text {
    TextLayout layout;
    double pen = 1;
};

Text centred(const std::string& s, double cx, double top, double height, double sx, double pen,
             double spacing) {
    const double w = text_width(s, spacing) * sx;
    return {layout_text(s, {cx - w / 2, top}, sx, height / 6, spacing), pen};
}

bool hit(const Text& t, Vec p) {
    const TextLayout& l = t.layout;
    if (p.x < l.min_x - 3 || p.x > l.max_x + 3 || p.y < l.min_y - 3 || p.y > l.max_y + 3) {
        return false;
    }
    return text_distance(l, p) < t.pen;
}

struct Card {
    Text heading;
    std::vector<Text> names;
    Text label_top, label_name, label_bottom;
};

const Card& card() {
    static const Card c = [] {
        Card k;
        k.heading = centred("GREETINGS", 222, 14, 14, 2.6, 1.6, 2.4);
        double y = 44;
        for (const char* name : kGreetings) {
            k.names.push_back(centred(name, 222, y, 10, 1.75, 1.05, 2.3));
            y += 19;
        }
        k.label_top = centred("SPECIAL", 64, 104, 7, 1.2, 0.8, 2.2);
        k.label_name = centred("UNCHAINED", 64, 120, 10, 1.15, 1.0, 2.0);
        k.label_bottom = centred("RESERVE", 64, 140, 7, 1.2, 0.8, 2.2);
        return k;
    }();
    return c;
}

// Half-width of the bottle at height y, or -1 above it: cap, neck, shoulders, body.
double bottle_half_width(double y) {
    if (y < 8) return -1;
    if (y < 22) return 13;                                          // cap
    if (y < 54) return 11;                                          // neck
    if (y < 84) return 11 + 31 * std::sin((y - 54) / 30 * 1.5708);  // shoulders
    return 42;
}

constexpr double kBottleX = 64;

uint8_t shade_card(double x, double y) {
    const Vec p{x, y};
    const Card& c = card();
    const double half = bottle_half_width(y);
    const double dx = x - kBottleX;
    if (half > 0 && std::fabs(dx) < half) {
        if (y < 22) {
            // The cap: gold foil with a rim at its foot.
            if (y > 19) return kGold;
            return dx < -half * 0.3 ? kGoldLight : kGold;
        }
        // The label on the body.
        if (y >= 92 && y < 170 && std::fabs(dx) < 36) {
            const double edge = std::min({36 - std::fabs(dx), y - 92, 170 - y});
            if (edge < 1.5) return kRedDark;
            if (edge >= 3 && edge < 4.2) return kRed;
            if (hit(c.label_name, p)) return kRed;
            if (hit(c.label_top, p) || hit(c.label_bottom, p)) return kRedDark;
            if (y >= 133 && y < 135 && std::fabs(dx) < 24) return kGold;
            const double crest = std::hypot(dx, y - 157);
            if (crest < 6) return crest < 2.5 ? kRed : (crest < 4 ? kGoldLight : kGold);
            return kCream;
        }
        // Glass: dark at the rim, a bright streak down the left.
        const double t = dx / half;
        if (t < -0.86 || t > 0.9) return kBlack;
        if (t > -0.62 && t < -0.45) return kGlassLight;
        if (t > 0.55) return kGlassDark;
        return kGlass;
    }
    // The bottle's shadow on the wall.
    const double shadow_half = bottle_half_width(y - 4);
    if (shadow_half > 0 && std::fabs(x - 6 - kBottleX) < shadow_half) return kBlack;
    if (hit(c.heading, p)) return kGoldLight;
    if (y > 33 && y < 35 && std::fabs(x - 222) < 80) return kGold;
    for (const Text& t : c.names) {
        if (hit(t, p)) return kWhite;
    }
    // The wall: lighter towards the middle of the card, in bands.
    const double t = std::fabs(y - 100) / 100;
    return t < 0.35 ? kWallLight : (t < 0.7 ? kWallMid : kWall);
}

}  // namespace

Picture draw_greetings() {
    Picture p;
    const int card_colours[16][3] = {
        {40, 40, 40}, {62, 63, 41}, {20, 25, 44}, {26, 32, 52}, {54, 10, 8},  {32, 4, 4},
        {52, 38, 10}, {63, 56, 26}, {4, 18, 8},   {8, 30, 14},  {30, 54, 34}, {63, 63, 63},
        {14, 18, 34}, {24, 24, 24}, {48, 30, 20}, {30, 18, 12},
    };
    for (int k = 0; k < 16; ++k) {
        const int* c = card_colours[k];
        p.set_entry(32 + k, c[0], c[1], c[2]);
        p.set_entry(k, c[0] * 3 / 5, c[1] * 3 / 5, c[2] * 3 / 5);
    }
    p.set_entry(1, 37, 39, 25);  // the cream of the label in shadow
    p.set_entry(kBlack, 0, 0, 0);
    p.fill(kWall);
    render_majority(p, 0, 0, kWidth, kHeight, shade_card, 2);
    return p;
}

}  // namespace art
