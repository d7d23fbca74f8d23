/*
 * Feeds scripted key presses to the start-up dialogue and compares the exact console text, the
 * exit state, the device code and the mixing rate. Each run builds a fresh test machine, queues
 * the keys, calls the dialogue and gathers the results in one Outcome. A normal end returns the
 * rate; leaving the program arrives as a thrown ProgramExit. The device code is a global that
 * outlives a run, so it is reset before each call.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/dialogue.h"
#include "sound/sound.h"
#include "tests/support/test_machine.h"

namespace {

// Every accepted key is echoed behind these 32 spaces, so one kEcho in an expected string stands
// for one accepted key.
const std::string kEcho(32, ' ');
const std::string kDeviceMenu =
    "\nSpecify your sound hardware.\n(In few words, please.)\n\n1: Gravis Ultrasound\n"
    "2: Creative Labs Sound Blaster\n3: Sound Blaster 16\n4: No soundcard\n";
const std::string kSbPort = "\nAt whitch port?\n\nx: At 2x0h (x=1..6)\n";
const std::string kDma = "\nChoose DMA channel. (0,1,3)\n";
const std::string kRates = "\nMixing frequency?\n\n1: 10 kHz\n2: 16 kHz\n3: 21 kHz\n";
// Follows kRates only for choice 3 of the device menu; choice 2 gets the three lower rates alone.
const std::string kHighRates = "4: 30 kHz\n5: 40 kHz\n";

// The defaults show what was never reached: status stays -1 unless the program exits, and rate
// stays 0 if the dialogue throws before returning.
struct Outcome {
    bool exited = false;
    int status = -1;
    uint16_t rate = 0;
    std::string output;
    uint16_t device = 0xFFFF;
};

// Turns 'E' into 27, the Esc code, so a whole session fits in a readable string: "1E" picks the
// Gravis and then leaves at the port menu.
Outcome run_dialogue(const std::string& keys, platform::MachineConfig config = {}) {
    test::TestMachine tm(config);
    for (char k : keys) tm.host.keys.push_back(k == 'E' ? 27 : k);
    Outcome o;
    // A value the expected results use for "not set", so a run that exits can prove that no device
    // was chosen.
    device_code = 0xFFFF;
    try {
        o.rate = start_up_dialogue();
    } catch (const platform::ProgramExit& e) {
        o.exited = true;
        o.status = e.status;
    }
    o.output = tm.host.output;
    o.device = device_code;
    return o;
}

TEST(Dialogue, KeySequencesAndExactOutput) {
    // Menu numbers are not device codes: 1 gives 3, 2 and 3 both give 1, and 4 gives 0. In "x94"
    // the first two keys leave no trace in the output, since only the 4 is valid there.
    struct Case {
        const char* keys;
        bool exits;
        uint16_t device;
        uint16_t rate;
        std::string output;
    } cases[] = {
        {"4", false, 0, 21000, kDeviceMenu + kEcho + "4"},
        {"x94", false, 0, 21000, kDeviceMenu + kEcho + "4"},
        {"E", true, 0xFFFF, 0, kDeviceMenu},
        {"12", false, 3, 21000,
         kDeviceMenu + kEcho + "1" + "\nAt whitch port?\n\n2: At 220h\n4: At 240h\n" + kEcho + "2"},
        {"1E", true, 0xFFFF, 0,
         kDeviceMenu + kEcho + "1" + "\nAt whitch port?\n\n2: At 220h\n4: At 240h\n"},
        // The plain Sound Blaster takes 5, drops it silently, then takes 3.
        {"22053", false, 1, 21000,
         kDeviceMenu + kEcho + "2" + kSbPort + kEcho + "2" + kDma + kEcho + "0" + kRates + kEcho +
             "5" + kEcho + "3"},
        {"3615", false, 1, 40000,
         kDeviceMenu + kEcho + "3" + kSbPort + kEcho + "6" + kDma + kEcho + "1" + kRates +
             kHighRates + kEcho + "5"},
        {"3334", false, 1, 30000,
         kDeviceMenu + kEcho + "3" + kSbPort + kEcho + "3" + kDma + kEcho + "3" + kRates +
             kHighRates + kEcho + "4"},
        {"220E", true, 0xFFFF, 0,
         kDeviceMenu + kEcho + "2" + kSbPort + kEcho + "2" + kDma + kEcho + "0" + kRates},
    };
    for (const Case& c : cases) {
        const Outcome o = run_dialogue(c.keys);
        EXPECT_EQ(o.exited, c.exits) << c.keys;
        EXPECT_EQ(o.output, c.output) << c.keys;
        // After an exit there is no returned rate to compare, so only the status and the untouched
        // device code are checked.
        if (c.exits) {
            EXPECT_EQ(o.status, 0) << c.keys;
            EXPECT_EQ(o.device, 0xFFFF) << c.keys << ": no sound hardware touched";
        } else {
            EXPECT_EQ(o.device, c.device) << c.keys;
            EXPECT_EQ(o.rate, c.rate) << c.keys;
        }
    }
}

TEST(Dialogue, EndOfInputCountsAsEsc) {
    const Outcome o = run_dialogue("");
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.status, 0);
}

TEST(Dialogue, ArgumentsAreRefusedBeforeTheMemoryCheck) {
    platform::MachineConfig c;
    c.argument_count = 1;
    // Far below the 306,664 bytes the program needs, so the memory message would appear if that
    // check ran first.
    c.free_memory_bytes = 1000;
    const Outcome o = run_dialogue("4", c);
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.output,
              "Parameters neither needed nor accepted.\nBTW: We hadn't 3d-studio to create the "
              "objects in this demo.\n");
}

TEST(Dialogue, MemoryThreshold) {
    // The two sizes differ by one byte, which pins the limit: 306,664 is enough and 306,663 is
    // not.
    for (auto [bytes, passes] : {std::pair{306664u, true}, {306663u, false}}) {
        platform::MachineConfig c;
        c.free_memory_bytes = bytes;
        const Outcome o = run_dialogue("4", c);
        EXPECT_EQ(o.exited, !passes) << bytes;
        if (!passes) {
            EXPECT_EQ(o.output, "Insufficient main memory.\n");
        }
    }
}

}  // namespace
