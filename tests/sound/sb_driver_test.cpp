/*
 * Runs the Sound Blaster driver against recorded ports and compares the bytes it writes, in order,
 * with those the card and the 8237 should receive. Port tests build a fresh machine for each case,
 * which becomes the current one, script what port reads answer, call the driver and then read the
 * log. Placement and set-up leave their results in globals, so the tests call them before looking
 * at output_buffers or mix_buffer.
 */
#include <gtest/gtest.h>

#include "pc/pc.h"
#include "sound/mixer.h"
#include "sound/sb.h"
#include "tests/sound/sb_gus_ports.h"

namespace {

using test::PortWrite;

constexpr uint16_t kPort = 0x220;

// Returned unnamed, so it is built directly in the caller's variable and the machine made current
// never changes its address.
test::RecordingMachine dsp_machine() { return test::RecordingMachine({{kPort + 6, kPort + 0x0E}}); }

// The time constant is 256 minus the whole microseconds per sample, and the card rate follows from
// that divisor: 1000000 / 16000 = 62, 256 - 62 = 194, 1000000 / 62 = 16129. At 70 frames a second
// that is 230 samples, and the DMA length is two less, 228.
TEST(SbDriver, CardRateAndTimeConstantForEachRequestedRate) {
    struct Case {
        uint32_t requested, card_rate;
        uint8_t time_constant;
        uint16_t samples_per_frame, dma_length;
    } cases[] = {
        {10000, 10000, 156, 142, 140}, {16000, 16129, 194, 230, 228}, {21000, 21276, 209, 303, 301},
        {30000, 30303, 223, 432, 430}, {40000, 40000, 231, 571, 569},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        const uint32_t rate = dsp_card_rate(c.requested);
        EXPECT_EQ(rate, c.card_rate);
        EXPECT_EQ(rate / 70, c.samples_per_frame);
        EXPECT_EQ(rate / 70 - 2, c.dma_length);
        auto rm = dsp_machine();
        rm.recorder->reads = [](uint16_t) { return uint8_t(0x7F); };  // never busy
        dsp_set_rate(kPort, rate);
        EXPECT_EQ(rm.recorder->writes,
                  (std::vector<PortWrite>{{kPort + 0x0C, 0x40}, {kPort + 0x0C, c.time_constant}}));
    }
}

// The divisor 1000000 / rate has to lie in 1 to 256 for 256 - divisor to fit a byte. 3906 gives
// 256 and passes; 3000 gives 333 and 2000000 gives 0, so both return 0.
TEST(SbDriver, RatesWhoseTimeConstantDoesNotFitAreRefused) {
    struct Case {
        uint32_t requested, card_rate;
    } cases[] = {{0, 0}, {3000, 0}, {3906, 3906}, {41000, 41666}, {1000000, 1000000}, {2000000, 0}};
    for (const Case& c : cases) EXPECT_EQ(dsp_card_rate(c.requested), c.card_rate) << c.requested;
}

TEST(SbDriver, PerFrameProgrammingOfEachChannel) {
    struct Case {
        uint16_t channel;
        uint16_t address, count, page;
    } cases[] = {{0, 0x00, 0x01, 0x87}, {1, 0x02, 0x03, 0x83}, {3, 0x06, 0x07, 0x82}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        auto rm = dsp_machine();
        rm.recorder->reads = [](uint16_t) { return uint8_t(0x7F); };
        // The retrace interrupt's order; 16 kHz: dma_length 228, count register 227.
        dma_channel_on(c.channel, 0);
        dma_set_address(c.channel, OutputBuffer{0x03, 0x2F10});
        dma_set_count(c.channel, 228);
        dma_channel_on(c.channel, 1);
        dsp_start_block(kPort, 228);
        const uint8_t ch = uint8_t(c.channel);
        // A write to 0Ch resets the 8237's byte flip-flop, so the next two bytes are taken as low,
        // then high: 2F10h goes out as 10h, 2Fh. Controller and DSP both take the length minus
        // one, hence 227. The channel stays masked until address and count are complete.
        const std::vector<PortWrite> expected = {
            {0x0A, uint8_t(4 + ch)},
            {0x0B, uint8_t(0x48 + ch)},  // masked, mode set all the same
            {0x0C, 0},
            {c.address, 0x10},
            {c.address, 0x2F},
            {c.page, 0x03},
            {0x0C, 0},
            {c.count, 227},
            {c.count, 0},
            {0x0A, ch},
            {0x0B, uint8_t(0x48 + ch)},
            {kPort + 0x0C, 0x14},
            {kPort + 0x0C, 227},
            {kPort + 0x0C, 0},
        };
        EXPECT_EQ(rm.recorder->writes, expected);
    }
}

// The driver stops at the first AAh, but an answer that needs the 101st pulse still returns 0,
// just like silence.
TEST(SbDriver, ResetCountsOnlyAnAnswerBeforeTheLastPulse) {
    struct Case {
        const char* what;
        int answer_after_pulses;  // 0 = never
        int expected_pulses;
        int result;
    } cases[] = {
        {"answers at once", 1, 1, 1},
        {"answers on the 50th pulse", 50, 50, 1},
        {"answers on the 100th pulse", 100, 100, 1},
        {"answers only after the 101st", 101, 101, 0},
        {"never answers", 0, 101, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rm = dsp_machine();
        int pulses = 0;
        rm.recorder->reads = [&](uint16_t port) -> uint8_t {
            if (port != kPort + 0x0A) return 0xFF;
            return c.answer_after_pulses != 0 && pulses >= c.answer_after_pulses ? 0xAA : 0xFF;
        };
        // Counts a pulse at its closing 0, before the driver looks for the answer, and passes
        // every byte on so that the recorder's log stays complete.
        struct Counter final : platform::Device {
            int* pulses;
            test::PortRecorder* inner;
            void out8(uint16_t port, uint8_t value) override {
                if (value == 0) ++*pulses;
                inner->out8(port, value);
            }
        };
        auto counter = std::make_unique<Counter>();
        counter->pulses = &pulses;
        counter->inner = rm.recorder;
        // This claim has to take P+6 over from the recorder, and it precedes the move, which
        // leaves counter empty.
        rm.machine.claim(kPort + 6, kPort + 6, counter.get());
        rm.machine.add_device(std::move(counter));
        EXPECT_EQ(dsp_reset(kPort), c.result);
        EXPECT_EQ(pulses, c.expected_pulses);
        // Each pulse is 1 then 0 at P+6.
        const auto resets = rm.recorder->to(kPort + 6, kPort + 6);
        ASSERT_EQ(resets.size(), size_t(2 * c.expected_pulses));
        EXPECT_EQ(resets[0].value, 1);
        EXPECT_EQ(resets[1].value, 0);
    }
}

TEST(SbDriver, CommandWaitsForTheWriteBufferAndGivesUpOnADeadCard) {
    struct Case {
        const char* what;
        int busy_reads;
    } cases[] = {{"ready", 0}, {"busy a while", 7}, {"never ready", 1 << 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rm = dsp_machine();
        int reads = 0;
        rm.recorder->reads = [&](uint16_t) -> uint8_t {
            return reads++ < c.busy_reads ? 0xFF : 0x7F;
        };
        dsp_command(kPort, 0xD1);
        // A dead card still gets the byte: giving up ends the wait, not the write.
        EXPECT_EQ(rm.recorder->writes, (std::vector<PortWrite>{{kPort + 0x0C, 0xD1}}));
        if (c.busy_reads < 1000) {
            EXPECT_EQ(reads, c.busy_reads + 1);
        }
    }
}

// The buffers lie back to back, samples_per_frame bytes each. When the block's offset is above
// FFFEh minus both lengths, they start at offset 0 of the next page: for 303 the limit is FDA0h,
// so 3FDA0h stays and 3FDB0h moves to 40000h.
TEST(SbDriver, BuffersNeverCrossA64KPage) {
    struct Case {
        uint32_t block;
        uint16_t samples_per_frame;
        OutputBuffer first, second;
    } cases[] = {
        {0x3FF00, 303, {0x04, 0x0000}, {0x04, 303}},  // 606 bytes do not fit below FFFEh
        {0x30100, 303, {0x03, 0x0100}, {0x03, 0x022F}},
        {0x3FDA0, 303, {0x03, 0xFDA0}, {0x03, 0xFECF}},  // FFFEh - 606 is not below FDA0h
        {0x3FDB0, 303, {0x04, 0x0000}, {0x04, 303}},
        {0x10000, 571, {0x01, 0x0000}, {0x01, 571}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        place_output_buffers(c.block, c.samples_per_frame);
        EXPECT_EQ(output_buffers[0].page, c.first.page);
        EXPECT_EQ(output_buffers[0].offset, c.first.offset);
        EXPECT_EQ(output_buffers[1].page, c.second.page);
        EXPECT_EQ(output_buffers[1].offset, c.second.offset);
        EXPECT_EQ(output_buffer_index, 0);
    }
    // Every paragraph-aligned block at every rate: both buffers inside the block and each
    // inside one page.
    for (uint16_t spf : {142, 230, 303, 432, 571}) {
        for (uint32_t block = 0x20000; block < 0x40000; block += 16) {
            place_output_buffers(block, spf);
            // Room for the worst case: nearly two buffer lengths skipped to reach the next page,
            // then the two buffers themselves.
            const uint32_t end = block + spf * 4u + 16;
            for (const OutputBuffer& b : output_buffers) {
                const uint32_t linear = uint32_t(b.page) << 16 | b.offset;
                ASSERT_GE(linear, block);
                ASSERT_LE(linear + spf, end);
                ASSERT_LE(uint32_t(b.offset) + spf, 0x10000u) << block << " " << spf;
            }
        }
    }
}

TEST(SbDriver, BufferSetUpAllocatesOrFails) {
    {
        auto rm = test::RecordingMachine({}, 560'000);
        ASSERT_EQ(sb_buffer_setup(303), 1);
        select_output_buffer(1);
        EXPECT_EQ(far_linear(mix_buffer),
                  uint32_t(output_buffers[1].page) << 16 | output_buffers[1].offset);
        EXPECT_EQ(current_output_buffer(), far_address(mix_buffer));
    }
    {
        // The two buffers alone, 1142 bytes, would fit in 2000; with the room for skipping to a
        // new page, 2284 bytes, they do not.
        auto rm = test::RecordingMachine({}, 2000);
        EXPECT_EQ(sb_buffer_setup(571), 0);
    }
}

}  // namespace
