#include <algorithm>
#include <cmath>

#include "render/light.h"
#include "tests/render/render_machine.h"

namespace {

using render_test::RenderMachine;
using Light = RenderMachine;

struct Point {
    int16_t x, y, z;
};

// The q of the light model, worked out independently of the routine.
int32_t q_of(Point p, int32_t nx, int32_t ny, int32_t nz) {
    const int64_t lx = -315 - p.x, ly = 150 - p.y, lz = -300 - p.z;
    const int64_t ll = (lx * lx >> 11) + (ly * ly >> 11) + (lz * lz >> 11);
    const int64_t nn = (int64_t(nx) * nx >> 9) + (int64_t(ny) * ny >> 9) + (int64_t(nz) * nz >> 9);
    return int32_t(nn * ll >> 15);
}

TEST_F(Light, WorkedCasesAndBranches) {
    struct Case {
        const char* name;
        Point p;
        int32_t nx, ny, nz;
        int32_t q;  // -1: not checked
        int16_t expected;
    } cases[] = {
        {"worked example: ll 761, nn 1953, s 6", {0, 0, 900}, 0, 0, -1000, 45, 48},
        {"zero normal", {0, 0, 900}, 0, 0, 0, 0, 50},
        {"point at the light", {-315, 150, -300}, 300, -200, 100, 0, 50},
        {"turned away from the light", {0, 0, 900}, 0, 0, 1000, 45, 0},
        {"q = 4095 takes the table directly (s 63, shift 12)", {0, 0, 900}, 0, 0, -9502, 4095, 44},
        {"q = 4096 takes q >> 6 (s 8, shift 15)", {0, 0, 900}, 0, 0, -9503, 4096, 43},
        {"clamped to 50", {0, 0, 0}, -1260, 600, -1200, 20, 50},
    };
    for (const Case& c : cases) {
        if (c.q >= 0) {
            ASSERT_EQ(q_of(c.p, c.nx, c.ny, c.nz), c.q) << c.name;
        }
        EXPECT_EQ(light_intensity(c.p.x, c.p.y, c.p.z, c.nx, c.ny, c.nz), c.expected) << c.name;
    }
}

TEST_F(Light, FollowsTheCosineOfTheAngleToTheLight) {
    // Normals of length 10,000 at angle theta from the direction to the light from the origin.
    const double l[3] = {-315, 150, -300};
    const double len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    const double u[3] = {l[0] / len, l[1] / len, l[2] / len};
    double w[3] = {0, 300, 150};  // perpendicular to l
    const double wl = std::sqrt(w[1] * w[1] + w[2] * w[2]);
    for (double& c : w) c /= wl;
    for (int theta = 0; theta <= 180; theta += 15) {
        const double t = theta * M_PI / 180;
        int32_t n[3];
        for (int i = 0; i < 3; ++i)
            n[i] = int32_t(std::lround(10000 * (std::cos(t) * u[i] + std::sin(t) * w[i])));
        const double expected = std::clamp(45.25 * std::cos(t), 0.0, 50.0);
        EXPECT_NEAR(light_intensity(0, 0, 0, n[0], n[1], n[2]), expected, 3.0) << "theta " << theta;
    }
}

TEST_F(Light, WrappedProductsReadNoByteOutsideTheTable) {
    // Far outside what the scenes pass: nn * ll wraps past 2^31 and q comes out negative,
    // which would index before the table. The last entry is read instead.
    const uint32_t nn = 20000u * 20000u >> 9, ll = 48 + 10 + (20300u * 20300u >> 11);
    ASSERT_LT(int32_t(nn * ll) >> 15, 0);
    EXPECT_EQ(light_intensity(0, 0, 20000, 0, 0, -20000), 50);
    EXPECT_EQ(light_intensity(0, 0, 20000, 0, 0, 20000), 0);
}

}  // namespace
