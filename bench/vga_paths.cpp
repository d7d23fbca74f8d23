// The stand-in VGA's fast paths side by side with its register-level model, one page of 16,000
// accesses an iteration: argument 0 is the model, 1 the fast path, 2 the fast path through the
// PC boundary as the demo calls it (video_read, video_write); for fills and latched copies, 3 is
// the page as one run and 4 that run through the boundary (video_fill, video_copy).
#include <benchmark/benchmark.h>

#include "pc/pc.h"
#include "platform/vga.h"

namespace {

using platform::VgaGc;
using platform::VgaPort;
using platform::VgaSeq;

constexpr uint16_t kPage = 16000;
// The fourth page, 3 * 16000. Its last offset is 63999, so kCleanPage + i still fits in 16 bits.
constexpr uint16_t kCleanPage = 48000;

struct QuietHost : platform::Host {
    int read_key() override { return 27; }
};

struct Bench {
    QuietHost host;
    platform::Machine machine{host, config()};
    // Refers into machine, so it has to be declared after it.
    platform::Vga& vga = machine.vga();

    static platform::MachineConfig config() {
        platform::MachineConfig c;
        c.sound_cards = false;
        return c;
    }
    // The BIOS mode set comes first because it loads the VGA registers itself and would undo the
    // three settings that follow it.
    Bench(uint8_t map_mask, uint8_t mode) {
        machine.make_current();
        vga.bios_set_mode(0x13);
        set(VgaPort::kSequencerIndex, VgaSeq::kMemoryMode, 0x06);  // unchained
        set(VgaPort::kSequencerIndex, VgaSeq::kMapMask, map_mask);
        set(VgaPort::kGraphicsIndex, VgaGc::kMode, mode);
        // Fills by plane number, so all four planes get data even when map_mask opens only one.
        // The offset counter is 32 bits wide because a 16-bit one would wrap to 0 and never reach
        // 65536.
        for (int p = 0; p < 4; ++p)
            for (uint32_t o = 0; o < 65536; ++o) vga.set_plane(p, uint16_t(o), uint8_t(o * 7 + p));
    }
    // Selects a register through the index port, then writes its value to the data port one above,
    // as with 0x3C4 and 0x3C5. The order matters: the data goes to whichever register was selected
    // last.
    void set(uint16_t index_port, uint8_t index, uint8_t value) {
        vga.out8(index_port, index);
        vga.out8(uint16_t(index_port + 1), value);
    }
};

// Mode value 0x40 leaves the low two bits at write mode 0, so the byte written goes to the planes
// that map_mask opens.
void write_page(benchmark::State& state, uint8_t map_mask) {
    Bench b(map_mask, 0x40);
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            for (uint16_t i = 0; i < kPage; ++i) b.vga.write_reference(uint16_t(kPage + i), 9);
            break;
        case 1:
            for (uint16_t i = 0; i < kPage; ++i) b.vga.write(uint16_t(kPage + i), 9);
            break;
        case 2:
            for (uint16_t i = 0; i < kPage; ++i) video_write(uint16_t(kPage + i), 9);
            break;
        // Covers the same bytes as the loops above: 16000 of them from offset 16000, each set to
        // 9.
        case 3: b.vga.fill(kPage, 9, kPage); break;
        default: video_fill(kPage, 9, kPage); break;
        }
        // Makes the compiler treat the stores as seen, so it cannot drop them.
        benchmark::ClobberMemory();
    }
    // An item is one byte access, not one pixel: with mask 0x0F it stores four pixels, with 0x04
    // only one, in plane 2.
    state.SetItemsProcessed(int64_t(state.iterations()) * kPage);
}

void BM_WriteAllPlanes(benchmark::State& state) { write_page(state, 0x0F); }
void BM_WriteOnePlane(benchmark::State& state) { write_page(state, 0x04); }
BENCHMARK(BM_WriteAllPlanes)->DenseRange(0, 4);
BENCHMARK(BM_WriteOnePlane)->DenseRange(0, 4);

// A read that loads the latches and a write mode 1 store of them: four pixels a byte.
void BM_LatchedCopy(benchmark::State& state) {
    // The low bits of 0x41 select write mode 1, which stores the latches and ignores the byte
    // passed to the write. Each read must therefore come just before its own write, as the nested
    // calls below ensure.
    Bench b(0x0F, 0x41);
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            for (uint16_t i = 0; i < kPage; ++i)
                b.vga.write_reference(i, b.vga.read_reference(uint16_t(kCleanPage + i)));
            break;
        case 1:
            for (uint16_t i = 0; i < kPage; ++i)
                b.vga.write(i, b.vga.read(uint16_t(kCleanPage + i)));
            break;
        case 2:
            for (uint16_t i = 0; i < kPage; ++i)
                video_write(i, video_read(uint16_t(kCleanPage + i)));
            break;
        // The destination comes first, then the source and the length.
        case 3: b.vga.copy(0, kCleanPage, kPage); break;
        default: video_copy(0, kCleanPage, kPage); break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPage);
}
BENCHMARK(BM_LatchedCopy)->DenseRange(0, 4);

void BM_Read(benchmark::State& state) {
    Bench b(0x0F, 0x40);
    for (auto _ : state) {
        // Summing gives each read a use. The total stays below 16000 * 255 = 4080000, far inside
        // 32 bits.
        uint32_t sum = 0;
        switch (state.range(0)) {
        case 0:
            for (uint16_t i = 0; i < kPage; ++i)
                sum += b.vga.read_reference(uint16_t(kCleanPage + i));
            break;
        case 1:
            for (uint16_t i = 0; i < kPage; ++i) sum += b.vga.read(uint16_t(kCleanPage + i));
            break;
        default:
            for (uint16_t i = 0; i < kPage; ++i) sum += video_read(uint16_t(kCleanPage + i));
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPage);
}
// Reads have no run form, so the arguments stop at 2, which the default case handles.
BENCHMARK(BM_Read)->DenseRange(0, 2);

void BM_Compose(benchmark::State& state) {
    Bench b(0x0F, 0x40);
    platform::Frame frame;
    for (auto _ : state) {
        b.vga.compose(frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_Compose);

}  // namespace

BENCHMARK_MAIN();
