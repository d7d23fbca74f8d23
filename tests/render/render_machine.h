// A stand-in PC in the unchained mode with the lookup tables built, for the rendering tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/tables.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "render/column_routine.h"
#include "render/polygon.h"

namespace render_test {

// Console output is dropped and a key read answers at once, so no test can stall waiting for
// input.
struct QuietHost : platform::Host {
    void console_write(std::string_view) override {}
    int read_key() override { return 27; }
};

inline platform::MachineConfig quiet_config() {
    platform::MachineConfig c;
    c.sound_cards = false;
    return c;
}

// The host is declared before the machine because members are initialised in that order and the
// machine is built from the host.
struct RenderMachine : ::testing::Test {
    QuietHost host;
    platform::Machine machine{host, quiet_config()};

    void SetUp() override {
        // This comes first because the mode calls below take no machine argument.
        machine.make_current();
        build_sine_table();
        build_sine_table_127();
        build_sqrt_table();
        set_unchained_mode();
        set_max_scan_line(1);
        dirty_top = 199, dirty_bottom = 0, dirty_left = 319, dirty_right = 0;
    }

    platform::Vga& vga() { return machine.vga(); }
    uint8_t pixel(uint16_t page, int x, int y) {
        // Four neighbouring pixels share one offset, one in each plane. Pixel (5, 2) is in plane 1
        // at page + 160 + 1.
        return vga().plane(x & 3, uint16_t(page + 80 * y + (x >> 2)));
    }
    void set_pixel(uint16_t page, int x, int y, uint8_t c) {
        vga().set_plane(x & 3, uint16_t(page + 80 * y + (x >> 2)), c);
    }
    void fill_page(uint16_t page, uint8_t c) {
        // A page takes 80 bytes by 200 rows, 16000 offsets, in each of the four planes.
        for (int p = 0; p < 4; ++p)
            for (int o = 0; o < 16000; ++o) vga().set_plane(p, uint16_t(page + o), c);
    }

    static std::vector<uint8_t> routine(ColumnTemplate t) {
        std::vector<uint8_t> r(column_routine_size(t));
        build_column_routine(r.data(), t);
        return r;
    }
};

}  // namespace render_test
