// A machine without sound cards whose card and DMA ports are taken by a recorder, so driver
// tests can read back every byte written, in order.
#pragma once
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace test {

struct PortWrite {
    uint16_t port;
    uint8_t value;
    bool operator==(const PortWrite&) const = default;
};
inline void PrintTo(const PortWrite& w, std::ostream* os) {
    *os << std::hex << "{" << w.port << "h <- " << int(w.value) << "h}";
}

class PortRecorder final : public platform::Device {
public:
    std::vector<PortWrite> writes;
    std::function<uint8_t(uint16_t)> reads = [](uint16_t) { return uint8_t(0xFF); };

    uint8_t in8(uint16_t port) override { return reads(port); }
    void out8(uint16_t port, uint8_t value) override { writes.push_back({port, value}); }

    // Writes to the ports in [first, last] only.
    std::vector<PortWrite> to(uint16_t first, uint16_t last) const {
        std::vector<PortWrite> out;
        for (const PortWrite& w : writes)
            if (w.port >= first && w.port <= last) out.push_back(w);
        return out;
    }
};

struct SilentHost : platform::Host {
    void console_write(std::string_view) override {}
    int read_key() override { return 27; }
};

struct RecordingMachine {
    static platform::MachineConfig config(uint32_t free_bytes) {
        platform::MachineConfig c;
        c.clock = platform::ClockMode::Virtual;
        c.sound_cards = false;
        c.collect_audio = false;
        c.free_memory_bytes = free_bytes;
        return c;
    }
    // Records the 8237 (00h..0Fh, page registers) and the given card port ranges.
    explicit RecordingMachine(std::vector<std::pair<uint16_t, uint16_t>> card_ranges,
                              uint32_t free_bytes = 560'000)
        : machine(host, config(free_bytes)) {
        machine.make_current();
        auto r = std::make_unique<PortRecorder>();
        recorder = r.get();
        machine.claim(0x00, 0x0F, recorder);
        machine.claim(0x81, 0x87, recorder);
        for (auto [first, last] : card_ranges) machine.claim(first, last, recorder);
        machine.add_device(std::move(r));
    }
    SilentHost host;
    platform::Machine machine;
    PortRecorder* recorder = nullptr;
};

// GF1 register writes decoded from the raw port log at base B: a byte to B+104h followed by
// one to B+105h is a 16-bit write; a lone byte to B+105h an 8-bit one.
struct GusWrite {
    uint8_t reg;
    uint16_t value;
    bool operator==(const GusWrite&) const = default;
};
inline void PrintTo(const GusWrite& w, std::ostream* os) {
    *os << std::hex << "{" << int(w.reg) << "h: " << w.value << "h}";
}
inline std::vector<GusWrite> gus_register_writes(const std::vector<PortWrite>& log, uint16_t base) {
    std::vector<GusWrite> out;
    uint8_t reg = 0;
    int low = -1;
    for (const PortWrite& w : log) {
        if (w.port == base + 0x103) {
            reg = w.value;
            low = -1;
        } else if (w.port == base + 0x104) {
            low = w.value;
        } else if (w.port == base + 0x105) {
            out.push_back({reg, uint16_t(low >= 0 ? (w.value << 8 | low) : w.value)});
            low = -1;
        } else if (w.port == base + 0x102) {
            out.push_back({0xFF, w.value});  // voice select, shown as register FFh
        }
    }
    return out;
}

}  // namespace test
