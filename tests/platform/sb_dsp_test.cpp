/*
 * Runs the Sound Blaster's DSP on machine time: commands go in through its ports, sample bytes
 * come from memory through the DMA controller, and results are read from the card's counters and
 * the host audio. program_dma prepares the channel and start_block then gives the commands, in
 * that order where the block should play at once. The card needs a moment after a command byte, so
 * write_dsp waits until it is ready before sending the next.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "pc/pc.h"
#include "tests/platform/sb_gus_machine.h"

namespace {

using platform::Picos;
using test::kMicrosecond;
using test::kMillisecond;

constexpr uint16_t kBase = 0x220;

// Bit 7 is set while the card is busy; idle_step moves machine time on so that it can clear.
void write_dsp(uint16_t base, uint8_t v) {
    while (port_in8(base + 0x0C) & 0x80) idle_step();
    port_out8(base + 0x0C, v);
}

// Channel c reads n bytes from linear address 'linear' (one page), memory to card.
void program_dma(int c, uint32_t linear, uint16_t n) {
    constexpr uint16_t address_port[4] = {0x00, 0x02, 0x04, 0x06};
    constexpr uint16_t count_port[4] = {0x01, 0x03, 0x05, 0x07};
    constexpr uint16_t page_port[4] = {0x87, 0x83, 0x81, 0x82};
    // The channel stays masked while its registers are half loaded; the last write releases it.
    port_out8(0x0A, uint8_t(4 + c));
    port_out8(0x0B, uint8_t(0x48 + c));
    port_out8(0x0C, 0);
    port_out8(address_port[c], uint8_t(linear));
    port_out8(address_port[c], uint8_t(linear >> 8));
    port_out8(page_port[c], uint8_t(linear >> 16));
    port_out8(0x0C, 0);
    port_out8(count_port[c], uint8_t(n - 1));
    port_out8(count_port[c], uint8_t((n - 1) >> 8));
    port_out8(0x0A, uint8_t(c));
}

// Turns the speaker on, sets the sample rate, then orders an 8-bit DMA block. The length goes in
// less one, low byte first, and its high byte completes the command.
void start_block(uint8_t time_constant, uint16_t n) {
    write_dsp(kBase, 0xD1);
    write_dsp(kBase, 0x40);
    write_dsp(kBase, time_constant);
    write_dsp(kBase, 0x14);
    write_dsp(kBase, uint8_t(n - 1));
    write_dsp(kBase, uint8_t((n - 1) >> 8));
}

TEST(SoundBlasterDsp, ResetIsAnsweredWithAAhAtEveryOfferedPort) {
    for (uint16_t base : {0x210, 0x220, 0x230, 0x240, 0x250, 0x260}) {
        SCOPED_TRACE(base);
        test::CardMachine cm;
        port_out8(base + 6, 1);
        cm.run_for(3 * kMicrosecond);
        port_out8(base + 6, 0);
        EXPECT_EQ(port_in8(base + 0x0E) & 0x80, 0);  // not yet
        EXPECT_NE(port_in8(base + 0x0A), 0xAA);
        cm.run_for(platform::SoundBlaster::kResetAnswerDelay);
        EXPECT_EQ(port_in8(base + 0x0E) & 0x80, 0x80);
        EXPECT_EQ(port_in8(base + 0x0A), 0xAA);
        // Fetching the answer empties the buffer, so the ready bit drops.
        EXPECT_EQ(port_in8(base + 0x0E) & 0x80, 0);
    }
}

TEST(SoundBlasterDsp, ABlockPlaysAtItsTimeConstantsRateThenHoldsItsLastSample) {
    struct Case {
        uint8_t time_constant;
        int channel;
    } cases[] = {{156, 1}, {209, 0}, {231, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time_constant);
        test::CardMachine cm;
        constexpr uint16_t kSamples = 50;
        // The address lies in page 1 and the 50 bytes stay inside it, as program_dma requires.
        constexpr uint32_t kLinear = 0x1F100;
        for (uint16_t i = 0; i < kSamples; ++i)
            cm.machine.memory().at(kLinear + i) = uint8_t(10 + 3 * i);
        program_dma(c.channel, kLinear, kSamples);
        start_block(c.time_constant, kSamples);
        const Picos start = cm.machine.now();
        // The time constant is 256 less the period in microseconds: 156 gives 100 us a sample, or
        // 10 kHz.
        const Picos period = Picos(256 - c.time_constant) * kMicrosecond;

        for (Picos t : {period * 5 / 2, period * 31, period * 49 + period / 2}) {
            cm.run_until(start + t);
            // The first sample plays at the start, hence the + 1: after 2.5 periods three have
            // played, and the level is 10 + 3 * 2 = 16. The cap at kSamples holds the count once
            // the block is done.
            const uint64_t expected =
                std::min<uint64_t>(kSamples, uint64_t((cm.machine.now() - start) / period) + 1);
            EXPECT_EQ(cm.blaster->samples_played(), expected);
            EXPECT_EQ(cm.blaster->dac_level(), 10 + 3 * (expected - 1));
        }
        cm.run_until(start + period * 200);
        EXPECT_EQ(cm.blaster->samples_played(), kSamples);
        EXPECT_FALSE(cm.blaster->block_running());
        EXPECT_TRUE(cm.dma->channel(c.channel).masked);
        EXPECT_EQ(cm.blaster->dac_level(), 10 + 3 * (kSamples - 1));
        EXPECT_EQ(cm.blaster->starved_samples(), 0u);
    }
}

// Mean and spread of the left channel over the last n frames collected.
std::pair<int, int> tail_range(const std::vector<int16_t>& audio, size_t n) {
    // The pair returned is the lowest and the highest left sample; stepping by two skips the right
    // ones. The audio must hold at least n frames, or the unsigned start index would wrap.
    int lo = 32767, hi = -32768;
    for (size_t i = audio.size() - 2 * n; i < audio.size(); i += 2) {
        lo = std::min<int>(lo, audio[i]);
        hi = std::max<int>(hi, audio[i]);
    }
    return {lo, hi};
}

TEST(SoundBlasterDsp, HeldLevelBridgesTheGapBetweenBlocksWithoutAClick) {
    test::CardMachine cm;
    constexpr uint32_t kLinear = 0x20000;
    constexpr uint16_t kSamples = 301;
    for (uint16_t i = 0; i < kSamples; ++i) cm.machine.memory().at(kLinear + i) = 200;
    for (int block = 0; block < 4; ++block) {
        program_dma(1, kLinear, kSamples);
        start_block(209, kSamples);
        // 301 samples at 21276 Hz last 14.15 ms; the next block starts a frame later.
        cm.run_for(14268 * kMicrosecond);
        // The block ended about 0.12 ms ago, as 301 * 47 us is 14147 us, so the audio collected
        // from here falls in the gap.
        cm.machine.audio_pending().clear();
        cm.run_for(1 * kMillisecond);
        if (block == 0) continue;  // let the output filter settle first
        const auto [lo, hi] = tail_range(cm.machine.audio_pending(), 40);
        EXPECT_EQ(lo, hi) << "block " << block;
        // Samples are centred on 128 and scaled by 256, so the held 200 comes out as 18432.
        EXPECT_NEAR(lo, (200 - 128) * 256, 2);
    }
}

TEST(SoundBlasterDsp, SpeakerOffAndResetSilenceTheOutput) {
    test::CardMachine cm;
    constexpr uint32_t kLinear = 0x20000;
    for (int i = 0; i < 64; ++i) cm.machine.memory().at(kLinear + i) = 250;
    program_dma(1, kLinear, 64);
    start_block(156, 64);
    cm.run_for(20 * kMillisecond);
    // The 64 samples last 6.4 ms, so by 20 ms the card is holding 250, which settles at (250 -
    // 128) * 256 = 31232.
    EXPECT_GT(tail_range(cm.machine.audio_pending(), 10).first, 20000);
    write_dsp(kBase, 0xD3);
    cm.machine.audio_pending().clear();
    cm.run_for(5 * kMillisecond);
    // The output filter lets the level down over a few frames, not at once.
    EXPECT_GT(cm.machine.audio_pending().at(2), 0);
    EXPECT_EQ(tail_range(cm.machine.audio_pending(), 10), std::make_pair(0, 0));
    EXPECT_FALSE(cm.blaster->speaker_on());
}

TEST(SoundBlasterDsp, BlockWithoutAnUnmaskedChannelWaitsForIt) {
    test::CardMachine cm;
    for (uint32_t i = 0; i < 3; ++i) cm.machine.memory().at(0x20000 + i) = 7;
    // No channel is programmed yet, so the card's requests go unanswered. They count as starved,
    // not as played, and the block goes on waiting at its full length.
    start_block(156, 3);
    cm.run_for(1 * kMillisecond);
    EXPECT_EQ(cm.blaster->samples_played(), 0u);
    EXPECT_GT(cm.blaster->starved_samples(), 0u);
    EXPECT_TRUE(cm.blaster->block_running());
    program_dma(1, 0x20000, 3);
    cm.run_for(1 * kMillisecond);
    EXPECT_EQ(cm.blaster->samples_played(), 3u);
    EXPECT_EQ(cm.blaster->dac_level(), 7);
}

TEST(SoundBlasterDsp, WriteStatusIsBusyBrieflyAfterEachByte) {
    test::CardMachine cm;
    port_out8(kBase + 6, 1);
    port_out8(kBase + 6, 0);
    cm.run_for(10 * kMicrosecond);
    EXPECT_EQ(port_in8(kBase + 0x0C) & 0x80, 0);
    port_out8(kBase + 0x0C, 0xD1);
    EXPECT_EQ(port_in8(kBase + 0x0C) & 0x80, 0x80);
    cm.run_for(platform::SoundBlaster::kBusyTime);
    EXPECT_EQ(port_in8(kBase + 0x0C) & 0x80, 0);
    // The speaker command has taken effect by the time the busy bit clears.
    EXPECT_TRUE(cm.blaster->speaker_on());
}

}  // namespace
