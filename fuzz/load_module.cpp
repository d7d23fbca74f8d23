// libFuzzer target: any bytes as a module file, loaded at offset 0 or behind a prefix, on the
// software mixer's path or the Gravis Ultrasound's, then a few hundred ticks of play.
//   first byte bit 0: module behind a prefix of (second byte) bytes; bit 1: Gravis Ultrasound.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "pc/pc.h"
#include "platform/machine.h"
#include "sound/gus.h"
#include "sound/mixer.h"
#include "sound/module.h"
#include "sound/player.h"
#include "sound/sound.h"

namespace {

struct FuzzHost : platform::Host {
    int read_key() override { return 27; }
    void console_write(std::string_view) override {}
};

int module_file() {
    static const int fd = memfd_create("module", 0);
    return fd;
}

constexpr int kTicks = 300;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool behind_prefix = data[0] & 1;
    const bool card = data[0] & 2;
    const uint32_t offset = behind_prefix ? data[1] : 0;
    const int fd = module_file();
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    if (pwrite(fd, data + 2, size - 2, 0) != ssize_t(size - 2)) return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);

    FuzzHost host;
    platform::MachineConfig config;
    config.sound_cards = card;
    platform::Machine machine(host, config);
    machine.make_current();
    if (card) {
        if (!gus_detect(0x240)) return 0;
        device_code = kDeviceGravis;
    } else {
        device_code = kDeviceSoundBlaster;
    }
    const uint16_t loaded = load_module(path, offset);
    // Every refusal says why, and a module that loads has no reason against it.
    if ((loaded == 0) != (load_report.fault != LoadFault::none)) __builtin_trap();
    player_init();
    mixer_reset_channels();
    if (card) {
        gus_start_output();
        for (int t = 0; t < kTicks; ++t) gus_player_tick();
        return 0;
    }
    mix_rate = 21276;
    samples_per_frame = 303;
    build_step_table();
    find_step_placeholders();
    mix_buffer = dos_alloc(samples_per_frame);
    for (int t = 0; t < kTicks; ++t) {
        if (loaded && channel_count == 4) mix_frame();
        player_tick();
    }
    return 0;
}
