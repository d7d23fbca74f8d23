// Each polygon filler on a typical polygon, drawn through the stand-in VGA.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/tables.h"
#include "display/vga.h"
#include "platform/machine.h"
#include "render/column_fillers.h"
#include "render/column_routine.h"
#include "render/polygon.h"
#include "render/row_spans.h"
#include "render/textured_columns.h"

namespace {

struct QuietHost : platform::Host {
    void console_write(std::string_view) override {}
    int read_key() override { return 27; }
};

// Owns what the fillers reach through global pointers: the machine, the texture, the generated
// column routines and the edge arrays. The constructor aims those globals into this object, so
// they hold good only while it lives, and its vectors must not be resized afterwards. Each
// benchmark makes its own before its timed loop.
struct Bench {
    QuietHost host;
    // Must stay below host: members are initialised in declaration order, and the machine is built
    // from the host.
    platform::Machine machine{host, config()};
    std::vector<uint8_t> texture = std::vector<uint8_t>(65536);
    std::vector<uint8_t> single, dual, shaded, shade, squares;
    std::vector<uint16_t> table = std::vector<uint16_t>(512);
    int16_t left[200] = {}, right[200] = {};

    static platform::MachineConfig config() {
        platform::MachineConfig c;
        c.sound_cards = false;
        c.collect_audio = false;
        return c;
    }
    // Asks for the template's size first, so the buffer fits the routine that is then built into
    // it.
    static std::vector<uint8_t> build(ColumnTemplate t) {
        std::vector<uint8_t> r(column_routine_size(t));
        build_column_routine(r.data(), t);
        return r;
    }
    Bench() {
        // Comes before the mode call, which names no machine and works on the current one.
        machine.make_current();
        set_unchained_mode();
        // The added i >> 8 makes the 256-byte rows differ. 256 * 7 is a multiple of 256, so
        // without it each row would repeat the first; with it, byte 256 is 1 where byte 0 is 0.
        for (size_t i = 0; i < texture.size(); ++i) texture[i] = uint8_t(i * 7 + (i >> 8));
        single = build(ColumnTemplate::TextureSpan);
        dual = build(ColumnTemplate::DoubledTextureSpan);
        shaded = build(ColumnTemplate::ShadedTextureSpan);
        shade = build(ColumnTemplate::ShadeSpan);
        squares = build(ColumnTemplate::SquaresSpan);
        build_squares_table(table.data());
        texture_column_routine = single.data();
        texture_column_routine_dual = dual.data();
        shaded_texture_column_routine = shaded.data();
        shade_column_routine = shade.data();
        squares_column_routine = squares.data();
        squares_table = table.data();
        active_texture = texture.data();
        // The column edges use the shared arrays, while the row edges use this object's own, with
        // 200 entries a side.
        active_column_top = column_top_y;
        active_column_bottom = column_bottom_y;
        active_row_left = left;
        active_row_right = right;
    }
};

// A 100 x 100 quadrilateral, slightly turned, corners clockwise on the screen.
const int16_t kQuadX[] = {110, 212, 208, 106}, kQuadY[] = {48, 52, 152, 150};
// Entries pair with the corners by index: corner 0 at (110, 48) takes texture point (1, 3), corner
// 2 at (208, 152) takes (99, 99).
const int16_t kQuadU[] = {1, 99, 99, 1}, kQuadV[] = {3, 3, 99, 99};

// The argument goes straight into column_store_mode: 0 stores to the page and the saved layer, 1
// to the page only.
void BM_TexturedColumnPolygon(benchmark::State& state) {
    Bench b;
    column_store_mode = uint8_t(state.range(0));
    for (auto _ : state) textured_column_polygon(4, kQuadX, kQuadY, kQuadU, kQuadV, 0);
    state.SetLabel(state.range(0) == 0 ? "100x100, page and saved layer" : "100x100, page only");
}
BENCHMARK(BM_TexturedColumnPolygon)->Arg(1)->Arg(0);

void BM_ShadedTexturePolygon(benchmark::State& state) {
    Bench b;
    // One shade for each corner, in the order of kQuadX and kQuadY.
    const int16_t shade[] = {0, 40, 127, 80};
    for (auto _ : state) fill_shaded_texture_polygon(4, kQuadX, kQuadY, shade, kQuadU, kQuadV, 0);
    state.SetLabel("100x100");
}
BENCHMARK(BM_ShadedTexturePolygon);

void BM_ShadePolygon(benchmark::State& state) {
    Bench b;
    const int16_t shade[] = {0, 40, 127, 80};
    for (auto _ : state) fill_shade_polygon(4, kQuadX, kQuadY, shade, 0);
    state.SetLabel("100x100");
}
BENCHMARK(BM_ShadePolygon);

void BM_SquaresPolygon(benchmark::State& state) {
    Bench b;
    // Three more values for each corner, beside its screen position.
    const int16_t x[] = {-100, 100, 100, -100}, y[] = {100, 100, -100, -100},
                  z[] = {0, 50, 100, 50};
    for (auto _ : state) fill_squares_polygon(4, kQuadX, kQuadY, x, y, z, 0);
    state.SetLabel("100x100");
}
BENCHMARK(BM_SquaresPolygon);

void BM_FlatPolygon(benchmark::State& state) {
    Bench b;
    const int16_t xs[] = {0, 320, 320, 0}, ys[] = {0, 0, 199, 199};
    for (auto _ : state) fill_flat_polygon(4, xs, ys, 100, 0);
    state.SetLabel("full screen");
}
BENCHMARK(BM_FlatPolygon);

// Uses the same quadrilateral as the textured and shaded fillers, so the times can be set side by
// side.
void BM_FlatPolygonQuad(benchmark::State& state) {
    Bench b;
    for (auto _ : state) fill_flat_polygon(4, kQuadX, kQuadY, 100, 0);
    state.SetLabel("100x100");
}
BENCHMARK(BM_FlatPolygonQuad);

}  // namespace

BENCHMARK_MAIN();
