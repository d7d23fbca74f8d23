/*
 * Turns away a start with arguments or too little memory, then finds out the sound hardware by
 * single key presses. The card decides what follows: the Ultrasound needs only a port, the Sound
 * Blasters a port, a DMA channel and a rate, and no card nothing more. The answers go to
 * sound_setup in one call at the end; the rate is not among them and is returned instead.
 */
#include "core/dialogue.h"

#include "pc/pc.h"
#include "sound/sound.h"

namespace {

constexpr int kEsc = 27;
constexpr char kEcho[] = "                                %c";

// The Gravis Ultrasound and no sound are asked no rate; sound_start still wants one it accepts.
constexpr uint16_t kUnaskedRate = 21000;

// Reads keys until one of accepted is pressed; Esc ends the program.
char ask(const char* accepted) {
    // Keys outside the accepted set are dropped without a message and the wait goes on, so callers
    // can rely on getting one of their own characters.
    for (;;) {
        const int key = dos_read_key();
        if (key == kEsc) dos_exit(0);
        // Compares the whole int before narrowing it, so a code such as 0x131 cannot pass for '1'.
        for (const char* a = accepted; *a; ++a)
            if (key == *a) return char(key);
    }
}

}  // namespace

uint16_t start_up_dialogue() {
    if (dos_argument_count() > 0) {
        dos_print("Parameters neither needed nor accepted.\n");
        dos_print("BTW: We hadn't 3d-studio to create the objects ");
        dos_print("in this demo.\n");
        dos_exit(0);
    }
    if (dos_free_memory() < kRequiredFreeMemory) {
        dos_print("Insufficient main memory.\n");
        dos_exit(0);
    }

    dos_print("\nSpecify your sound hardware.\n");
    dos_print("(In few words, please.)\n\n");
    dos_print("1: Gravis Ultrasound\n");
    dos_print("2: Creative Labs Sound Blaster\n");
    dos_print("3: Sound Blaster 16\n");
    dos_print("4: No soundcard\n");
    const char device_key = ask("1234");
    dos_print_char(kEcho, device_key);

    uint16_t device = 0, port = 0, dma = 0, rate = kUnaskedRate;
    bool high_rate = false;
    switch (device_key) {
    case '1': device = 3; break;
    case '2': device = 1; break;
    case '3':
        // Both Sound Blasters are device 1; high_rate alone tells them apart, and only in the rate
        // question.
        device = 1;
        high_rate = true;
        break;
    default: device = 0; break;
    }

    if (device == 3) {
        dos_print("\nAt whitch port?\n\n");
        dos_print("2: At 220h\n");
        dos_print("4: At 240h\n");
        const char k = ask("24");
        dos_print_char(kEcho, k);
        port = k == '2' ? 0x220 : 0x240;
    } else if (device == 1) {
        dos_print("\nAt whitch port?\n\n");
        dos_print("x: At 2x0h (x=1..6)\n");
        const char k = ask("123456");
        dos_print_char(kEcho, k);
        // Key '2' gives 0x200 + 2 * 0x10 = 0x220.
        port = uint16_t(0x200 + (k - '0') * 0x10);

        dos_print("\nChoose DMA channel. (0,1,3)\n");
        const char d = ask("013");
        dos_print_char(kEcho, d);
        dma = uint16_t(d - '0');

        dos_print("\nMixing frequency?\n\n");
        dos_print("1: 10 kHz\n");
        dos_print("2: 16 kHz\n");
        dos_print("3: 21 kHz\n");
        if (high_rate) {
            dos_print("4: 30 kHz\n");
            dos_print("5: 40 kHz\n");
        }
        constexpr uint16_t kRates[5] = {10000, 16000, 21000, 30000, 40000};
        for (;;) {
            const char r = ask("12345");
            dos_print_char(kEcho, r);
            // ask admits only '1' to '5', so the index stays within 0 to 4; '3' gives entry 2,
            // 21000.
            rate = kRates[r - '1'];
            // The plain Sound Blaster takes "4" and "5" only to drop them again, silently.
            if (high_rate || rate <= 22000) break;
        }
    }

    if (sound_setup(device, port, 7, dma) != 1) {
        dos_print("\nSound device initialization failed.\n");
        dos_exit(0);
    }
    return rate;
}
