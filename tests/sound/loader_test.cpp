/*
 * Builds small modules in code, writes them to temporary files, loads them and checks the globals
 * that load_module fills: the sample and pattern tables, the counts and, after a refusal,
 * load_report. A SoundPc has to exist before each load, because it makes the machine current whose
 * memory receives the data, and its device code picks between main memory and the card. Each case
 * gets its own machine unless its checks can share a single load. Between them the tests cover
 * header limits, cell conversion, sample placement in both memories, and refusals that must leave
 * no memory or open file behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos.h"
#include "platform/gus.h"
#include "platform/memory.h"
#include "sound/gus.h"
#include "sound/player.h"
#include "tests/sound/loader_fixture.h"

using fixture::ModuleRecipe;
using fixture::SampleRecipe;
using fixture::SoundPc;

namespace {

// Finds a converted cell, four bytes holding sample, note, effect and parameter. It uses the
// channel_count of the latest load, so it is meaningful only after a successful one. With 4
// channels, row 3 of channel 2 lies at (3 * 4 + 2) * 4 = 56.
const uint8_t* cell_of(uint16_t pattern, int row, int channel) {
    return far_address(pattern_table[pattern]) + (row * channel_count + channel) * 4;
}

TEST(LoaderTest, SignatureChoosesSamplesAndChannels) {
    struct Case {
        const char* signature;  // "" = none at all (15-sample layout)
        uint16_t samples, channels;
    };
    const Case cases[] = {{"M.K.", 31, 4}, {"m.k.", 31, 4}, {"FLT4", 31, 4}, {"6CHN", 31, 6},
                          {"8chn", 31, 8}, {"FLT8", 31, 8}, {"", 15, 4}};
    for (const Case& c : cases) {
        SoundPc pc;
        ModuleRecipe m;
        m.signature = c.signature;
        m.channels = c.channels;
        // The note goes into the last channel, so a wrong channel count would make the loader's
        // cells and this position disagree. Period 428 becomes note 13.
        m.cell(0, 0, c.channels - 1, 1, 428);
        m.samples = {SampleRecipe{4, 0, 40, 0, 1, fixture::constant(8, 9)}};
        ASSERT_EQ(fixture::load(m), 1) << c.signature;
        EXPECT_EQ(sample_count, c.samples) << c.signature;
        EXPECT_EQ(channel_count, c.channels) << c.signature;
        EXPECT_EQ(cell_of(0, 0, c.channels - 1)[1], 13) << c.signature;
        EXPECT_EQ(sample_table[0].length, 8) << c.signature;
    }
}

TEST(LoaderTest, FifteenSampleLayoutKeepsLoopFieldsAsStored) {
    SoundPc pc;
    ModuleRecipe m;
    m.signature = "";
    m.song_length = 2;
    m.order = {1, 0};
    // Patterns lie in the file by number, not by order of play. Pattern 1 therefore starts at 600
    // + 1024, although the order list plays it first.
    m.add_patterns(2);
    m.cell(1, 0, 0, 1, 214);
    m.samples = {SampleRecipe{100, 0, 64, 10, 30, fixture::ramp(200)}};
    const std::vector<uint8_t> bytes = m.bytes();
    ASSERT_EQ(bytes[470], 2);  // song length where the 15-sample form has it
    ASSERT_EQ(bytes[600 + 1024 + 1], 214 & 0xFF);
    fixture::TempFile f(bytes);
    ASSERT_EQ(load_module(f.path.c_str(), 0), 1);
    EXPECT_EQ(song_length, 2);
    EXPECT_EQ(cell_of(1, 0, 0)[1], 25);
    // In this form the loop fields count bytes: 10 and 30 stay as they are, where a 31-sample file
    // would give 20 and 60. The loop then ends at 10 + 30 = 40, which becomes the length in place
    // of 200.
    EXPECT_EQ(sample_table[0].loop_start, 10);
    EXPECT_EQ(sample_table[0].loop_length, 30);
    EXPECT_EQ(sample_table[0].length, 40);  // cut to the loop's end in main memory
}

TEST(LoaderTest, LoopFieldsAreWordsAndThreeBytesMakeALoop) {
    struct Case {
        uint16_t loop_start_words, loop_length_words;
        uint8_t looped;
        uint16_t length, loop_start, loop_length;
    };
    // Every sample here is 64 bytes and the stored fields are doubled first. {24, 20} becomes
    // start 48 and length 40; 88 is past the end, so the length is cut to 64 - 48 = 16. {40, 10}
    // starts at 80, so the start is pulled back to 64 and nothing is left to loop.
    const Case cases[] = {
        {0, 1, 0, 64, 0, 2},  // one word: no loop, the sample keeps its length
        {0, 2, 1, 4, 0, 4},   // two words loop; the sample ends with its loop
        {8, 16, 1, 48, 16, 32},  {40, 10, 0, 64, 64, 0},  // starts past the end: no loop
        {24, 20, 1, 64, 48, 16},                          // runs past the end: cut to the end
    };
    for (const Case& c : cases) {
        SoundPc pc;
        ModuleRecipe m;
        m.samples = {
            SampleRecipe{32, 0, 64, c.loop_start_words, c.loop_length_words, fixture::ramp(64)}};
        ASSERT_EQ(fixture::load(m), 1);
        const SampleEntry& s = sample_table[0];
        EXPECT_EQ(s.looped, c.looped) << c.loop_start_words << "+" << c.loop_length_words;
        EXPECT_EQ(s.length, c.length) << c.loop_start_words << "+" << c.loop_length_words;
        EXPECT_EQ(s.loop_start, c.loop_start) << c.loop_start_words << "+" << c.loop_length_words;
        EXPECT_EQ(s.loop_length, c.loop_length) << c.loop_start_words << "+" << c.loop_length_words;
    }
}

TEST(LoaderTest, LoopingSampleEndsAtWindowOffset65535AndSkipsItsTail) {
    SoundPc pc;
    ModuleRecipe m;
    // 5998 bytes looping from 4832 for 1164: 5996 bytes kept, 2 read past. The next sample
    // must still start at its own first byte.
    m.samples = {SampleRecipe{2999, 0, 64, 2416, 582, fixture::ramp(5998)},
                 SampleRecipe{8, 0, 64, 0, 1, fixture::constant(16, 77)}};
    ASSERT_EQ(fixture::load(m), 1);
    const SampleEntry& s = sample_table[0];
    EXPECT_EQ(s.length, 5996);
    // The last byte kept sits at offset 65535, so stepping a 16-bit offset past it wraps to 0. The
    // start follows from the length: 65536 - 5996 = 59540.
    EXPECT_EQ(s.start_offset, 65536 - 5996);
    const std::vector<int8_t> data = fixture::ramp(5998);
    EXPECT_EQ(int8_t(*far_address(FarPtr{s.data_window.segment, s.start_offset})), data[0]);
    EXPECT_EQ(int8_t(*far_address(FarPtr{s.data_window.segment, 65535})), data[5995]);
    // Were the two tail bytes of the first sample not skipped, this one would begin with ramp byte
    // 5996, which is -9, instead of 77.
    const SampleEntry& t = sample_table[1];
    EXPECT_EQ(int8_t(*far_address(FarPtr{t.data_window.segment, t.start_offset})), 77);
    EXPECT_EQ(int8_t(*far_address(FarPtr{t.data_window.segment, 65535})), 77);
}

TEST(LoaderTest, SampleWindowPlacementStaysInsideItsBlock) {
    // The lengths cover different remainders modulo 16, and 32767 words is the longest sample
    // accepted: 65534 bytes still fit a 16-bit length.
    for (uint16_t words : {1, 7, 8, 100, 32767}) {
        SoundPc pc;
        ModuleRecipe m;
        m.samples = {SampleRecipe{words, 0, 64, 0, 1, fixture::ramp(words * 2u)}};
        const uint32_t free_before = dos_free_memory();
        ASSERT_EQ(fixture::load(m), 1) << words;
        const SampleEntry& s = sample_table[0];
        const uint32_t first = far_linear(FarPtr{s.data_window.segment, s.start_offset});
        // The block is the last thing allocated: it ends where the free memory begins.
        const uint32_t block_end = platform::Machine::current()->memory().arena_start() +
                                   (free_before - dos_free_memory());
        // Recomputes the block from its size, the length plus 32 bytes rounded up to a multiple of
        // 16. A window can start only at a multiple of 16, yet the data must end at its offset
        // 65535, so the first byte moves within 16 bytes. For 200 bytes the block is 240 and the
        // data starts at block + 24; for 16 bytes it starts at block + 16.
        const uint32_t block = block_end - ((uint32_t(s.length) + 32 + 15) & ~15u);
        EXPECT_GE(first, block + 16) << words;
        EXPECT_LE(first, block + 31) << words;
        EXPECT_EQ(first + s.length - 1, far_linear(FarPtr{s.data_window.segment, 65535})) << words;
        EXPECT_EQ(int8_t(*far_address(FarPtr{s.data_window.segment, 65535})),
                  fixture::ramp(words * 2u).back());
    }
}

TEST(LoaderTest, PatternCountCountsEveryOrderEntry) {
    struct Case {
        bool stray;
        uint8_t expected;
    };
    for (const Case c : {Case{false, 20}, Case{true, 26}}) {
        SoundPc pc;
        ModuleRecipe m;
        m.song_length = 33;
        m.order.assign(128, 0);
        for (int i = 0; i < 33; ++i) m.order[size_t(i)] = uint8_t(i % 20);
        // Position 100 is far beyond the song length of 33, yet it counts: the highest entry is
        // then 25, so 26 patterns are loaded instead of 20. Counting only the played entries would
        // put the samples at the wrong place in the file.
        if (c.stray) m.order[100] = 25;
        m.add_patterns(c.expected);
        ASSERT_EQ(fixture::load(m), 1);
        EXPECT_EQ(pattern_count, c.expected);
        EXPECT_FALSE(far_is_null(pattern_table[c.expected - 1]));
    }
}

TEST(LoaderTest, CellsBecomeSampleNoteEffectParameter) {
    struct Case {
        uint8_t byte0, byte1, byte2, byte3;
        uint8_t sample, note, effect;
    };
    // The period is the low 4 bits of byte 0 followed by byte 1, and the sample number is bit 4 of
    // byte 0 plus the high half of byte 2. In the seventh case 0x1AC is 428, and 0x10 + 5 gives
    // sample 21. Periods longer than the first note's still give note 1, while those shorter than
    // 113 give no note.
    const Case cases[] = {
        {0x03, 0x58, 0x00, 0x00, 0, 1, 0},     // 856
        {0x00, 0x71, 0x00, 0x00, 0, 36, 0},    // 113
        {0x00, 0x70, 0x00, 0x00, 0, 0, 0},     // 112: below the table
        {0x00, 0x00, 0x00, 0x00, 0, 0, 0},     // 0
        {0x03, 0xE8, 0x00, 0x00, 0, 1, 0},     // 1000
        {0x03, 0x52, 0x00, 0x00, 0, 2, 0},     // 850 between two notes: the higher one
        {0x11, 0xAC, 0x5C, 0x40, 21, 13, 12},  // sample 16 + 5, period 428, set volume
        {0x30, 0x00, 0x1F, 0x06, 17, 0, 15},   // bits 7..5 of byte 0 are dropped: 16 + 1
    };
    SoundPc pc;
    ModuleRecipe m;
    m.add_patterns(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // One case per row in channel 0: a row of four channels takes 16 bytes.
        uint8_t* c = &m.patterns[0][i * 16];
        c[0] = cases[i].byte0;
        c[1] = cases[i].byte1;
        c[2] = cases[i].byte2;
        c[3] = cases[i].byte3;
    }
    ASSERT_EQ(fixture::load(m), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const uint8_t* c = cell_of(0, int(i), 0);
        EXPECT_EQ(c[0], cases[i].sample) << i;
        EXPECT_EQ(c[1], cases[i].note) << i;
        EXPECT_EQ(c[2], cases[i].effect) << i;
        EXPECT_EQ(c[3], cases[i].byte3) << i;
    }
}

TEST(LoaderTest, HeaderValuesAreLimited) {
    struct Case {
        uint8_t volume_in, volume;
        uint8_t finetune_in, finetune;
        uint8_t song_in, song;
    };
    // Volume stops at 64 and song length at 128, the size of the order list. Finetune is masked,
    // not capped: only its low 4 bits stay, so 0xF8 becomes 8.
    const Case cases[] = {
        {64, 64, 7, 7, 33, 33}, {200, 64, 0x1F, 15, 200, 128}, {63, 63, 0xF8, 8, 128, 128}};
    for (const Case& c : cases) {
        SoundPc pc;
        ModuleRecipe m;
        m.song_length = c.song_in;
        m.samples = {SampleRecipe{4, c.finetune_in, c.volume_in, 0, 1, fixture::ramp(8)}};
        ASSERT_EQ(fixture::load(m), 1);
        EXPECT_EQ(sample_table[0].default_volume, c.volume);
        EXPECT_EQ(sample_table[0].finetune, c.finetune);
        EXPECT_EQ(song_length, c.song);
    }
}

TEST(LoaderTest, EmptySampleInMainMemoryIsSilent) {
    SoundPc pc;
    ModuleRecipe m;
    // The empty sample asks for volume 50 and a loop of 4 words, and must lose both. The second
    // sample shows that the one after it still loads normally.
    m.samples = {SampleRecipe{0, 0, 50, 0, 4, {}}, SampleRecipe{4, 0, 50, 0, 1, fixture::ramp(8)}};
    ASSERT_EQ(fixture::load(m), 1);
    EXPECT_EQ(sample_table[0].default_volume, 0);
    EXPECT_EQ(sample_table[0].looped, 0);
    EXPECT_TRUE(far_is_null(sample_table[0].data_window));
    EXPECT_EQ(sample_table[1].default_volume, 50);
}

TEST(LoaderTest, RefusedModulesLeaveNothingBehind) {
    struct Case {
        const char* what;
        size_t cut;  // bytes removed from the end of the file
        void (*change)(ModuleRecipe&);
        LoadReport report;  // the module is 1084 + 1024 + 100 + 16 = 2224 bytes
    };
    // The truncated cases give the bytes present and the bytes needed. The need is that of the
    // whole module, so a file ending after its 1084-byte header reports 2224, not just the 2108
    // that would complete the patterns. The sample number counts from 1, so samples[1] is reported
    // as 2.
    const Case cases[] = {
        {"song length 0",
         0,
         [](ModuleRecipe& m) { m.song_length = 0; },
         {LoadFault::song_length_zero}},
        {"order entry 255",
         0,
         [](ModuleRecipe& m) {
             // The song length is 1, so the 255 lies outside the played part and still causes the
             // refusal.
             m.order = {0, 255};
         },
         {LoadFault::order_entry_255}},
        {"sample of 32768 words",
         0,
         [](ModuleRecipe& m) { m.samples[1].words = 32768; },
         {LoadFault::sample_too_long, 0, 0, 0, 2}},
        {"sample data cut short", 1, [](ModuleRecipe&) {}, {LoadFault::truncated, 0, 2223, 2224}},
        {"patterns cut short",
         1024 + 100 + 16,
         [](ModuleRecipe&) {},
         {LoadFault::truncated, 0, 1084, 2224}},
        // Without its signature the file reads as the 15-sample form, whose header is 600 bytes.
        {"empty file", 80000, [](ModuleRecipe&) {}, {LoadFault::truncated, 0, 0, 600}},
    };
    for (const Case& c : cases) {
        SoundPc pc;
        ModuleRecipe m;
        m.samples = {SampleRecipe{50, 0, 64, 0, 1, fixture::ramp(100)},
                     SampleRecipe{8, 0, 64, 0, 1, {}}};
        m.cell(0, 0, 0, 1, 428);
        c.change(m);
        std::vector<uint8_t> bytes = m.bytes();
        // A cut larger than the file empties it; subtracting without the test would wrap to a huge
        // size.
        bytes.resize(c.cut < bytes.size() ? bytes.size() - c.cut : 0);
        fixture::TempFile f(bytes);
        // Taken after the machine is set up and before the load, so an equal value afterwards
        // means that whatever the load allocated was given back.
        const uint32_t free_before = dos_free_memory();
        EXPECT_EQ(load_module(f.path.c_str(), 0), 0) << c.what;
        EXPECT_EQ(load_report.fault, c.report.fault) << c.what;
        EXPECT_EQ(load_report.at_byte, c.report.at_byte) << c.what;
        EXPECT_EQ(load_report.expected, c.report.expected) << c.what;
        EXPECT_EQ(load_report.sample, c.report.sample) << c.what;
        EXPECT_EQ(dos_free_memory(), free_before) << c.what;
        EXPECT_EQ(platform::Machine::current()->dos().open_files(), 0) << c.what;
        EXPECT_EQ(song_length, 0) << c.what;
        player_init();
        player_tick();  // nothing loaded: the player does nothing
        EXPECT_EQ(order_pos, 0xFFFF) << c.what;
    }
}

TEST(LoaderTest, NoSoundDeviceReadsNothingAndMissingFileFails) {
    SoundPc pc(kDeviceNone);
    // The path does not exist, so a result of 1 shows that without a device the file is not even
    // needed. The same path fails as soon as a device is set.
    EXPECT_EQ(load_module("/nonexistent/module", 0), 1);
    device_code = kDeviceSoundBlaster;
    EXPECT_EQ(load_module("/nonexistent/module", 0), 0);
}

// What cannot be opened or read as a file says so with the system's reason; a FIFO without a
// writer is refused at once instead of waiting for one.
TEST(LoaderTest, FilesThatCannotBeReadSayWhy) {
    char dir[] = "/tmp/unchained-loader-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        LoadFault fault;
        int system_error;
    };
    // On POSIX systems a directory can be opened for reading, and EISDIR comes only when it is
    // read; it still has to be reported as cannot_open. The FIFO is turned down by the loader
    // itself, not by a failed system call, hence error 0.
    const Case cases[] = {
        {"/nonexistent/module", LoadFault::cannot_open, ENOENT},
        {dir, LoadFault::cannot_open, EISDIR},
        {fifo, LoadFault::not_seekable, 0},
    };
    for (const Case& c : cases) {
        SoundPc pc;
        EXPECT_EQ(load_module(c.path.c_str(), 0), 0) << c.path;
        EXPECT_EQ(load_report.fault, c.fault) << c.path;
        EXPECT_EQ(load_report.system_error, c.system_error) << c.path;
        EXPECT_EQ(platform::Machine::current()->dos().open_files(), 0) << c.path;
    }
    // The FIFO goes first because rmdir removes only empty directories. The loop above uses
    // EXPECT, which does not leave the test, so this cleanup runs after a failed case too.
    unlink(fifo.c_str());
    rmdir(dir);
}

// A file without a signature is read as the 15-sample form only when it looks like one.
TEST(LoaderTest, FifteenSampleFormTakesOnlyPlausibleFiles) {
    // Each change is made to the finished bytes of a valid module, so one altered field alone
    // causes the refusal. Order entry 64 sits at position 100, beyond the song length of 1, and
    // still counts. A single missing sample byte gives implausible here, where a file with a
    // signature reports truncated.
    struct Case {
        const char* what;
        void (*change)(std::vector<uint8_t>&);
        LoadFault fault;
    };
    // Title 0..19, sample names at 20 + 30 * i, song length at 470, order list at 472.
    const Case cases[] = {
        {"a plausible module", [](std::vector<uint8_t>&) {}, LoadFault::none},
        {"a title with a control character", [](std::vector<uint8_t>& b) { b[5] = 0x1A; },
         LoadFault::implausible},
        {"a sample name with a control character",
         [](std::vector<uint8_t>& b) { b[20 + 30 * 3] = 0x01; }, LoadFault::implausible},
        {"song length 129", [](std::vector<uint8_t>& b) { b[470] = 129; }, LoadFault::implausible},
        {"order entry 64", [](std::vector<uint8_t>& b) { b[472 + 100] = 64; },
         LoadFault::implausible},
        {"samples past the end", [](std::vector<uint8_t>& b) { b.pop_back(); },
         LoadFault::implausible},
        {"a tracker file of another format",
         [](std::vector<uint8_t>& b) {
             // The literal is split because F is a hexadecimal digit and would otherwise be taken
             // into the \x1a escape. That control byte lands at offset 21, inside the first
             // sample's name.
             const char head[] =
                 "Extended Module: tune\x1a"
                 "FastTracker v2.00   \x04\x01";
             // The - 1 leaves out the literal's closing zero byte.
             std::copy(head, head + sizeof head - 1, b.begin());
         },
         LoadFault::implausible},
    };
    for (const Case& c : cases) {
        SoundPc pc;
        ModuleRecipe m;
        m.signature = "";
        m.samples = {SampleRecipe{8, 0, 64, 0, 1, fixture::ramp(16)}};
        std::vector<uint8_t> bytes = m.bytes();
        c.change(bytes);
        fixture::TempFile f(bytes);
        EXPECT_EQ(load_module(f.path.c_str(), 0), c.fault == LoadFault::none ? 1 : 0) << c.what;
        EXPECT_EQ(load_report.fault, c.fault) << c.what;
    }
}

TEST(LoaderTest, ModuleAtAnOffsetInsideAFile) {
    SoundPc pc;
    ModuleRecipe m;
    m.samples = {SampleRecipe{4, 0, 33, 0, 1, fixture::constant(8, 5)}};
    // The prefix is 1234 bytes of 0xAA, so any position taken from the start of the file instead
    // of the module's offset would read filler.
    fixture::TempFile f(m.bytes(), std::vector<uint8_t>(1234, 0xAA));
    ASSERT_EQ(load_module(f.path.c_str(), 1234), 1);
    EXPECT_EQ(sample_table[0].default_volume, 33);
    EXPECT_EQ(int8_t(*far_address(FarPtr{sample_table[0].data_window.segment, 65535})), 5);
}

TEST(LoaderTest, CardPlacementFromAddress16WithAnExtraLoopByte) {
    SoundPc pc(kDeviceGravis, true);
    // Detection sets gus_port, which the upload to the card depends on, so it has to come before
    // the load.
    ASSERT_EQ(gus_detect(0x240), 1);
    device_code = kDeviceGravis;
    ModuleRecipe m;
    const std::vector<int8_t> a = fixture::ramp(20), b = fixture::ramp(12);
    // Sample 1 loops over bytes 4..19; sample 2 is empty; sample 3 does not loop.
    m.samples = {SampleRecipe{10, 0, 64, 2, 8, a}, SampleRecipe{0, 0, 64, 0, 1, {}},
                 SampleRecipe{6, 0, 64, 0, 1, b}};
    ASSERT_EQ(fixture::load(m), 1);
    const SampleEntry& s1 = sample_table[0];
    EXPECT_EQ(s1.card_start, 16u);
    EXPECT_EQ(s1.looped, 1);
    EXPECT_EQ(s1.length, 20);  // not cut on the card
    // The loop start is one byte earlier than the sample's own: 16 + 4 - 1 = 19. Adding the loop
    // length of 16 puts the end at 35, the address of the sample's last byte.
    EXPECT_EQ(s1.card_loop_start, 16u + 4 - 1);
    EXPECT_EQ(s1.card_end, s1.card_loop_start + 16);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(int8_t(gus_peek(16u + i)), a[size_t(i)]) << i;
    EXPECT_EQ(int8_t(gus_peek(36)), a[4]);  // the loop's first byte once more
    const SampleEntry& s2 = sample_table[1];
    // An empty sample takes no room on the card: its addresses stay 0 and the next sample follows
    // directly after the first.
    EXPECT_EQ(s2.card_start, 0u);
    EXPECT_EQ(s2.card_end, 0u);
    const SampleEntry& s3 = sample_table[2];
    EXPECT_EQ(s3.card_start, 37u);  // A + L + 1 after the looping sample
    // Without a loop the end is the last byte itself, 37 + 12 - 1 = 48, and the loop start is the
    // same as the start.
    EXPECT_EQ(s3.card_end, 37u + 11);
    EXPECT_EQ(s3.card_loop_start, 37u);
    // The first 16 bytes of card memory belong to no sample and must still read zero after the
    // load.
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(gus_peek(i), 0) << i;
}

}  // namespace
