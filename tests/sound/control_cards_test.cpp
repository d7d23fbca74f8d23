/*
 * Takes the sound layer through set-up, start, playing and stop on a machine with simulated cards,
 * and compares the card models and the layer's global variables with what each stage should leave.
 * ControlMachine first resets several globals that outlive a machine, then calls sound_setup; the
 * tests call sound_start on top of that, let the machine's time run, and finish playback with
 * sound_stop. The handler found in vector 8 shows whether a start or a stop took effect. Failed
 * set-ups are tried on a machine configured without cards, and the last test plays a module for
 * thousands of frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/state.h"
#include "pc/pc.h"
#include "platform/pit.h"
#include "sound/gus.h"
#include "sound/mixer.h"
#include "sound/module.h"
#include "sound/sb.h"
#include "sound/sound.h"
#include "tests/platform/sb_gus_machine.h"

namespace {

using platform::kPicosPerSecond;
using platform::Picos;

struct Device {
    const char* name;
    uint16_t code, port, dma;
};
// Tests pick rows by index as well as by loop, so the order matters. The Sound Blaster row's port
// and DMA channel are repeated as literals in the checks: 0x220, channel 1 and port 0x22A.
constexpr Device kDevices[] = {
    {"no sound", kDeviceNone, 0, 0},
    {"Sound Blaster", kDeviceSoundBlaster, 0x220, 1},
    {"Gravis Ultrasound", kDeviceGravis, 0x240, 0},
};

// A machine with the stand-in cards, the sound layer reset, and one device set up.
struct ControlMachine : test::CardMachine {
    // The song length of 0 stands for no module, so a test that wants music must load it after
    // this constructor. A failed set-up is only recorded by EXPECT, because ASSERT cannot be used
    // in a constructor; the test body still runs.
    explicit ControlMachine(const Device& d) {
        device_code = kDeviceNone;
        channel_count = 4;
        song_length = 0;
        retrace_ticks = 0;
        frame_hook = empty_hook;
        EXPECT_EQ(sound_setup(d.code, d.port, 7, d.dma), 1);
    }
    void run_seconds(double s) { run_for(Picos(s * double(kPicosPerSecond))); }
};

// Serves as a recognisable address to compare in vector 8 and the hooks. The body must stay
// harmless: some tests let the machine run on while vector 8 points here.
void never_called() {}

// 41000 is the highest rate accepted. The odd values in the two globals would show a refused start
// that had already begun to compute its rates.
TEST(SoundControl, RatesAbove41000AreRefusedForEveryDeviceAndChangeNothing) {
    for (const Device& d : kDevices) {
        SCOPED_TRACE(d.name);
        ControlMachine cm(d);
        dos_set_vector(8, never_called);
        mix_rate = 12345;
        samples_per_frame = 176;
        EXPECT_EQ(sound_start(41001), 0);
        EXPECT_EQ(dos_get_vector(8), never_called);
        EXPECT_EQ(mix_rate, 12345);
        EXPECT_EQ(samples_per_frame, 176);
        EXPECT_EQ(device_code, d.code);
        EXPECT_EQ(sound_start(41000), 1);
        EXPECT_EQ(dos_get_vector(8), d.code == kDeviceSoundBlaster ? retrace_isr_sb : retrace_isr);
        sound_stop();
    }
}

TEST(SoundControl, EveryDeviceTicksOncePerDisplayedFrame) {
    for (const Device& d : kDevices) {
        SCOPED_TRACE(d.name);
        ControlMachine cm(d);
        ASSERT_EQ(sound_start(21000), 1);
        cm.run_seconds(0.05);
        // Counting starts only after 0.05 s of running, which keeps the start-up out of the
        // measurement.
        retrace_ticks = 0;
        const Picos start = cm.machine.now();
        cm.run_seconds(2.0);
        // The elapsed time is measured, not taken as 2.0, so a run that overshoots does not count
        // as drift. Two seconds give about 140 ticks.
        const double seconds = double(cm.machine.now() - start) / double(kPicosPerSecond);
        EXPECT_NEAR(retrace_ticks, seconds * 70.086, 1.0);
        sound_stop();
    }
}

TEST(SoundControl, SoundBlasterAt21000Hz) {
    ControlMachine cm(kDevices[1]);
    ASSERT_EQ(sound_start(21000), 1);
    // The card divides 1,000,000 by a whole number: 1,000,000 / 21000 is cut to 47, which gives
    // 21276 Hz and the time constant 256 - 47 = 209. One frame is then 21276 / 70.086, cut to 303
    // samples, and the DMA block is two samples shorter, so it ends before the next retrace.
    EXPECT_EQ(mix_rate, 21276);
    EXPECT_EQ(samples_per_frame, 303);
    EXPECT_EQ(dma_length, 301);
    EXPECT_EQ(cm.blaster->time_constant(), 209);
    EXPECT_TRUE(cm.blaster->speaker_on());
    EXPECT_EQ(card_port, 0x220);
    EXPECT_EQ(card_dma_channel, 1);
    sound_stop();
}

TEST(SoundControl, EachRetracePlaysTheBufferMixedOneFrameEarlier) {
    ControlMachine cm(kDevices[1]);
    ASSERT_EQ(sound_start(16000), 1);
    // sound_start mixed buffer 0 (silent: no module). Mark it: the first interrupt must play it.
    std::memset(far_address(output_buffer_far(output_buffers[0])), 0x11, samples_per_frame);
    const auto& channel = cm.dma->channel(1);
    for (uint16_t tick = 1; tick <= 4; ++tick) {
        while (retrace_ticks < tick) idle_step();
        const OutputBuffer& played = output_buffers[(tick - 1) & 1];
        EXPECT_EQ(channel.base_address, played.offset) << tick;
        EXPECT_EQ(channel.page, played.page) << tick;
        // The DMA controller counts one less than the number of bytes it transfers.
        EXPECT_EQ(channel.base_count, dma_length - 1) << tick;
        // The interrupt has moved on: the mixer now fills the other buffer.
        EXPECT_EQ(output_buffer_index, tick & 1) << tick;
        if (tick == 1) {
            // A frame lasts about 14.27 ms, so after 14 ms the first block is still the current
            // one and the second interrupt has not yet come.
            cm.run_for(14 * test::kMillisecond);
            EXPECT_EQ(cm.blaster->dac_level(), 0x11);
        }
    }
    // Every block ends before the next retrace starts the next one.
    EXPECT_EQ(cm.blaster->samples_played(), uint64_t(dma_length) * cm.blaster->blocks_started() -
                                                cm.blaster->block_samples_left());
    EXPECT_EQ(cm.blaster->starved_samples(), 0u);
    sound_stop();
}

TEST(SoundControl, StopRestoresTheTimerAndSilencesTheCard) {
    for (const Device& d : kDevices) {
        SCOPED_TRACE(d.name);
        ControlMachine cm(d);
        dos_set_vector(8, never_called);
        ASSERT_EQ(sound_start(10000), 1);
        cm.run_seconds(0.1);
        sound_stop();
        EXPECT_EQ(dos_get_vector(8), never_called);
        cm.run_seconds(0.1);
        // A full reload of 65536 is the PC's usual timer setting, about 18.2 interrupts a second.
        EXPECT_EQ(cm.machine.pit().reload(), 65536u);
        if (d.code == kDeviceSoundBlaster) {
            EXPECT_FALSE(cm.blaster->speaker_on());
            EXPECT_TRUE(cm.dma->channel(1).masked);
            EXPECT_EQ(port_in8(0x22A), 0xAA);  // reset again and answered
        }
        if (d.code == kDeviceGravis) {
            for (int v = 0; v < 32; ++v) EXPECT_FALSE(cm.gus->voice(v).running()) << v;
        }
    }
}

TEST(SoundControl, StopWithoutAStartLeavesTheVectorAlone) {
    // The rate of 50000 is over the limit, so no handler was installed and sound_stop has no
    // earlier vector to put back.
    ControlMachine cm(kDevices[0]);
    dos_set_vector(8, never_called);
    ASSERT_EQ(sound_start(50000), 0);
    sound_stop();
    EXPECT_EQ(dos_get_vector(8), never_called);
}

TEST(SoundControl, SetupFailsWhereNoCardAnswers) {
    struct Case {
        const char* what;
        uint16_t device, port;
    } cases[] = {{"Sound Blaster", kDeviceSoundBlaster, 0x220},
                 {"Gravis Ultrasound", kDeviceGravis, 0x240},
                 {"device 2", 2, 0x220},
                 {"device 4", 4, 0x220}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CardHost host;
        platform::MachineConfig config;
        config.sound_cards = false;
        config.collect_audio = false;
        platform::Machine m(host, config);
        m.make_current();
        device_code = kDeviceNone;
        // Both hooks start out non-empty, which proves that even a failed set-up resets them.
        frame_hook = never_called;
        scene_hook = never_called;
        EXPECT_EQ(sound_setup(c.device, c.port, 7, 1), 0);
        EXPECT_EQ(device_code, kDeviceNone);
        EXPECT_EQ(frame_hook, empty_hook);
        EXPECT_EQ(scene_hook, empty_hook);
    }
}

// Here set-up succeeds and only the start is refused. At 3000 Hz the divisor would be 333, and 256
// - 333 = -77 does not fit the card's one-byte time constant.
TEST(SoundControl, SoundBlasterThatCannotPlayInstallsNothing) {
    struct Case {
        const char* what;
        uint16_t channels;
        uint32_t rate;
    } cases[] = {{"six channels", 6, 21000},
                 {"eight channels", 8, 21000},
                 {"rate 0", 4, 0},
                 {"time constant below 0", 4, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlMachine cm(kDevices[1]);
        channel_count = c.channels;
        dos_set_vector(8, never_called);
        EXPECT_EQ(sound_start(c.rate), 0);
        EXPECT_EQ(dos_get_vector(8), never_called);
        cm.run_seconds(0.1);
        EXPECT_EQ(retrace_ticks, 0);
        EXPECT_EQ(cm.blaster->blocks_started(), 0u);
        sound_stop();
        EXPECT_EQ(dos_get_vector(8), never_called);
        // The channel count is global, so without this line six or eight channels would carry over
        // to a later test that does not set it.
        channel_count = 4;
    }
}

}  // namespace

namespace {

// The show's music through each card for a long stretch: every block is played whole, in
// time, and the card's output never stalls.
TEST(SoundControl, TheShowsMusicPlaysWithoutUnderrunOnEveryCard) {
    struct Case {
        const char* what;
        Device device;
        uint32_t rate;
    } cases[] = {
        {"Sound Blaster 10 kHz", kDevices[1], 10000}, {"Sound Blaster 16 kHz", kDevices[1], 16000},
        {"Sound Blaster 21 kHz", kDevices[1], 21000}, {"Sound Blaster 30 kHz", kDevices[1], 30000},
        {"Sound Blaster 40 kHz", kDevices[1], 40000}, {"Gravis Ultrasound", kDevices[2], 21000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlMachine cm(c.device);
        ASSERT_EQ(load_module(UNCHAINED_SOURCE_DIR "/data/music.mod", 0), 1);
        ASSERT_EQ(sound_start(c.rate), 1);
        cm.machine.audio_pending().clear();
        const uint16_t frames = 8600;  // the length of the show
        while (retrace_ticks < frames) idle_step();
        cm.machine.sync_audio();
        if (c.device.code == kDeviceSoundBlaster) {
            // Blocks are started by the retrace interrupt alone, one per tick; a start made by
            // sound_start itself would make this count one too high.
            EXPECT_EQ(cm.blaster->blocks_started(), frames);
            EXPECT_EQ(cm.blaster->samples_played(),
                      uint64_t(frames - 1) * dma_length +
                          (dma_length - cm.blaster->block_samples_left()));
            EXPECT_EQ(cm.blaster->starved_samples(), 0u);
        }
        const auto& audio = cm.machine.audio_pending();
        int peak = 0;
        double energy = 0;
        for (int16_t v : audio) {
            peak = std::max(peak, std::abs(int(v)));
            energy += double(v) * v;
        }
        const double rms = std::sqrt(energy / double(audio.size()));
        // A peak below 32767 means no sample reached full scale, and the RMS floor rules out
        // silence. With no audio at all the RMS is 0 / 0, not a number, and the second check fails
        // too.
        EXPECT_LT(peak, 32767);
        EXPECT_GT(rms, 1000);
        sound_stop();
    }
}

}  // namespace
