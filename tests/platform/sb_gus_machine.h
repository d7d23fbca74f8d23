// A virtual-time machine with its own Sound Blaster, 8237 and Gravis Ultrasound, kept at
// hand so tests can look inside them, and its sound output collected.
#pragma once
#include <memory>

#include "platform/dma.h"
#include "platform/gus.h"
#include "platform/memory.h"
#include "platform/sound_blaster.h"

namespace test {

struct CardHost : platform::Host {
    void console_write(std::string_view) override {}
    int read_key() override { return 27; }
};

struct CardMachine {
    static platform::MachineConfig config() {
        platform::MachineConfig c;
        c.clock = platform::ClockMode::Virtual;
        c.sound_cards = false;
        c.collect_audio = true;
        return c;
    }
    CardMachine() : machine(host, config()) {
        machine.make_current();
        auto d = std::make_unique<platform::Dma8237>(machine);
        dma = d.get();
        auto b = std::make_unique<platform::SoundBlaster>(machine, *dma);
        blaster = b.get();
        auto g = std::make_unique<platform::Gus>(machine);
        gus = g.get();
        machine.add_device(std::move(d));
        machine.add_device(std::move(b));
        machine.add_device(std::move(g));
    }
    // Lets virtual time pass (idle steps) until at least t.
    void run_until(platform::Picos t) {
        while (machine.now() < t) machine.idle();
        machine.sync_audio();
    }
    void run_for(platform::Picos dt) { run_until(machine.now() + dt); }

    CardHost host;
    platform::Machine machine;
    platform::Dma8237* dma = nullptr;
    platform::SoundBlaster* blaster = nullptr;
    platform::Gus* gus = nullptr;
};

constexpr platform::Picos kMicrosecond = platform::kPicosPerSecond / 1'000'000;
constexpr platform::Picos kMillisecond = platform::kPicosPerSecond / 1'000;

}  // namespace test
