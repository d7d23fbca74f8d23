// The module's instruments, synthesised. Tuning: a waveform cycle of 32 bytes played at period
// 428 (note C-2, 8287 Hz) is the note C; drums are made at 16574 Hz and played at C-3.
// Looping instruments repeat a whole number of cycles of every partial, so their loops join
// without a step; their attack reaches the settled tone a little before the loop starts, so the
// byte before the loop start is the loop's last byte and a card that restarts one byte early
// plays the tone on. The others decay to silence before their last byte. Nothing is made to
// sound below 60 Hz: the kick settles at 62 Hz and the bass is never played below C-2.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/music/music.h"

namespace music {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDrumRate = 16574.0;
constexpr double kNoteRate = 8287.0;

struct Noise {
    uint32_t state;
    double next() {  // -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }
};

// Scales to the peak given and rounds to signed bytes.
std::vector<int8_t> to_bytes(const std::vector<double>& wave, double peak) {
    double top = 0;
    for (double v : wave) top = std::max(top, std::fabs(v));
    std::vector<int8_t> out(wave.size());
    for (size_t i = 0; i < wave.size(); ++i) {
        const double v = top > 0 ? wave[i] * peak / top : 0;
        out[i] = int8_t(std::lround(std::clamp(v, -127.0, 127.0)));
    }
    return out;
}

// A fade to zero over the last n samples, so an unlooped sample ends without a step.
void fade_out(std::vector<double>& wave, size_t n) {
    n = std::min(n, wave.size());
    for (size_t i = 0; i < n; ++i) {
        const double g = double(i) / double(n);
        wave[wave.size() - 1 - i] *= g * g;
    }
}

// Rises from 0 to exactly 1 over `rise` samples along a quarter sine, then stays at 1.
double attack(size_t i, size_t rise) {
    return i < rise ? std::sin(0.5 * kPi * double(i) / double(rise)) : 1.0;
}

// One-pole filters over a whole buffer.
void low_pass(std::vector<double>& wave, double a) {
    double y = 0;
    for (double& v : wave) v = y += a * (v - y);
}
void high_pass(std::vector<double>& wave, double a) {
    double y = 0;
    for (double& v : wave) {
        y += a * (v - y);
        v -= y;
    }
}

// Band-limited sawtooth with `cycles` periods over `length` samples, harmonics 1..h.
double saw(double phase, int harmonics, double rolloff = 1.0) {
    double v = 0;
    for (int h = 1; h <= harmonics; ++h) v += std::sin(2 * kPi * h * phase) / std::pow(h, rolloff);
    return v;
}

std::vector<double> kick(size_t n, double decay) {
    std::vector<double> w(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kDrumRate;
        const double f = 62 + 130 * std::exp(-t / 0.025);
        phase += f / kDrumRate;
        w[i] = std::tanh(1.6 * std::sin(2 * kPi * phase) * std::exp(-t / decay));
    }
    return w;
}

Sample make_kick() {
    std::vector<double> w = kick(3000, 0.07);
    fade_out(w, 600);
    return {"kick", to_bytes(w, 120), 64, 0, 0};
}

Sample make_snare() {
    Noise noise{0x1234567u};
    std::vector<double> body(3400), hiss(3400);
    for (size_t i = 0; i < body.size(); ++i) {
        const double t = double(i) / kDrumRate;
        body[i] = (std::sin(2 * kPi * 185 * t) + 0.6 * std::sin(2 * kPi * 330 * t)) *
                  std::exp(-t / 0.035);
        hiss[i] = noise.next() * std::exp(-t / 0.06);
    }
    high_pass(hiss, 0.25);
    std::vector<double> w(body.size());
    for (size_t i = 0; i < w.size(); ++i) w[i] = 0.7 * body[i] + 1.4 * hiss[i];
    fade_out(w, 800);
    return {"snare", to_bytes(w, 118), 64, 0, 0};
}

std::vector<double> metal(size_t n, double decay, uint32_t seed) {
    Noise noise{seed};
    std::vector<double> w(n);
    // Six square partials at inharmonic ratios give the metallic ring under the noise.
    const double partials[] = {2020, 2780, 3270, 4140, 5310, 6900};
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kDrumRate;
        double m = 0;
        for (double f : partials) m += std::sin(2 * kPi * f * t) > 0 ? 1 : -1;
        w[i] = (0.08 * m + noise.next()) * std::exp(-t / decay);
    }
    high_pass(w, 0.45);
    return w;
}

Sample make_hat_closed() {
    std::vector<double> w = metal(900, 0.012, 0xBEEF01u);
    fade_out(w, 300);
    return {"hihat closed", to_bytes(w, 100), 64, 0, 0};
}

Sample make_hat_open() {
    std::vector<double> w = metal(2600, 0.07, 0xBEEF02u);
    fade_out(w, 900);
    return {"hihat open", to_bytes(w, 100), 64, 0, 0};
}

// The crash rings for about half a second; it is struck on the lead's channel while the lead rests,
// so no drum cuts it.
Sample make_crash() {
    std::vector<double> w = metal(9000, 0.2, 0xC0FFEEu);
    low_pass(w, 0.7);
    fade_out(w, 3000);
    return {"crash", to_bytes(w, 120), 64, 0, 0};
}

Sample make_tom() {
    std::vector<double> w(4000);
    double phase = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = double(i) / kDrumRate;
        phase += (95 + 70 * std::exp(-t / 0.05)) / kDrumRate;
        w[i] = std::sin(2 * kPi * phase) * std::exp(-t / 0.09);
    }
    fade_out(w, 1200);
    return {"tom", to_bytes(w, 118), 64, 0, 0};
}

// Bass: a sawtooth of 128-byte cycles (C at C-2 is an octave below the others) whose upper
// harmonics die away over the attack, then four cycles of the settled tone as the loop.
Sample make_bass() {
    constexpr size_t kAttack = 1024, kLoop = 512, kCycle = 128;
    std::vector<double> w(kAttack + kLoop);
    for (size_t i = 0; i < w.size(); ++i) {
        const double phase = double(i % kCycle) / kCycle;
        const double settle = i < kAttack - kCycle ? 1.0 - double(i) / (kAttack - kCycle) : 0.0;
        double v = 0;
        for (int h = 1; h <= 16; ++h) {
            const double steady = h <= 4 ? 1.0 / h : 0.25 / (h * h) * 4;
            const double bright = 1.0 / h;
            const double a =
                steady + (bright - steady) * settle * std::exp(-double(i) / (260.0 / std::sqrt(h)));
            v += a * std::sin(2 * kPi * h * phase);
        }
        w[i] = v;
    }
    return {"bass", to_bytes(w, 120), 64, kAttack, kLoop};
}

// A pad chord: root, third and fifth as soft sawtooths, each doubled one cycle sharper over
// the loop for a slow chorus. Root C = 32-byte cycles.
Sample make_pad(const char* name, int third_semitones) {
    constexpr size_t kAttack = 1024, kLoop = 4096;
    const int root = int(kLoop / 32);
    const int tones[3] = {root, int(std::lround(root * std::pow(2.0, third_semitones / 12.0))),
                          int(std::lround(root * std::pow(2.0, 7 / 12.0)))};
    std::vector<double> w(kAttack + kLoop);
    for (size_t i = 0; i < w.size(); ++i) {
        double v = 0;
        for (int cycles : tones) {
            for (int detune = 0; detune <= 1; ++detune) {
                const double phase = double(i % kLoop) * (cycles + detune) / kLoop;
                v += saw(phase, 6, 1.5);
            }
        }
        // Soft saturation evens out the peaks of the six detuned voices, so the pad carries.
        w[i] = std::tanh(0.35 * v) * attack(i, kAttack - 64);
    }
    return {name, to_bytes(w, 118), 64, kAttack, kLoop};
}

// Lead: a pulse whose width swings once over the loop (two sawtooths a varying phase apart),
// after a short onset that starts narrow and bright.
Sample make_lead() {
    constexpr size_t kAttack = 512, kLoop = 4096;
    std::vector<double> w(kAttack + kLoop);
    for (size_t i = 0; i < w.size(); ++i) {
        const size_t at = (i + kLoop - kAttack) % kLoop;
        const double phase = double(at) / 32.0;
        const double width = 0.5 + 0.3 * std::sin(2 * kPi * double(at) / kLoop);
        const double onset = 1.0 - attack(i, kAttack - 64);
        w[i] = (saw(phase, 8) - saw(phase + width - 0.3 * onset, 8)) * attack(i, 48);
    }
    return {"lead", to_bytes(w, 115), 64, kAttack, kLoop};
}

// The verse's softer lead: a rounded tone of a few harmonics with a breathy onset.
Sample make_flute() {
    constexpr size_t kAttack = 512, kLoop = 1024;
    Noise noise{0xF1u};
    std::vector<double> w(kAttack + kLoop);
    for (size_t i = 0; i < w.size(); ++i) {
        const double phase = double(i) / 32.0;
        const double tone = std::sin(2 * kPi * phase) + 0.35 * std::sin(4 * kPi * phase) +
                            0.12 * std::sin(6 * kPi * phase);
        const double breath = 0.5 * noise.next() * (1.0 - attack(i, kAttack - 64));
        w[i] = (tone + breath) * attack(i, 160);
    }
    return {"lead flute", to_bytes(w, 112), 64, kAttack, kLoop};
}

// Plucked string: a 32-sample delay line with an averaging filter.
Sample make_pluck() {
    Noise noise{0x51DEu};
    constexpr size_t kDelay = 32, kLength = 3200;
    std::vector<double> line(kDelay);
    for (double& v : line) v = noise.next();
    double mean = 0;
    for (double v : line) mean += v / kDelay;
    for (double& v : line) v -= mean;
    std::vector<double> w(kLength);
    for (size_t i = 0; i < kLength; ++i) {
        const size_t at = i % kDelay;
        const double out = line[at];
        line[at] = 0.5 * (out + line[(at + 1) % kDelay]) * 0.998;
        w[i] = out;
    }
    fade_out(w, 900);
    return {"pluck", to_bytes(w, 118), 64, 0, 0};
}

// Bell: frequency modulation at an inharmonic ratio, the index falling as the tone decays.
Sample make_bell(size_t length) {
    std::vector<double> w(length);
    for (size_t i = 0; i < length; ++i) {
        const double phase = double(i) / 32.0;
        const double t = double(i) / kNoteRate;
        const double index = 2.2 * std::exp(-t / 0.25);
        w[i] = std::sin(2 * kPi * phase + index * std::sin(2 * kPi * 3.5 * phase)) *
               std::exp(-t / 0.45);
    }
    fade_out(w, length / 4);
    return {"bell", to_bytes(w, 118), 64, 0, 0};
}

// Choir: three voices a cycle apart over the loop, their harmonics shaped by two vowel formants.
Sample make_choir() {
    constexpr size_t kAttack = 1024, kLoop = 4096;
    const int root = int(kLoop / 32);
    const double fundamental = kNoteRate / 32.0;
    auto formant = [](double f, double centre, double width) {
        const double d = (f - centre) / width;
        return std::exp(-d * d);
    };
    std::vector<double> w(kAttack + kLoop);
    for (size_t i = 0; i < w.size(); ++i) {
        double v = 0;
        for (int voice = -1; voice <= 1; ++voice) {
            for (int h = 1; h <= 14; ++h) {
                const double f = fundamental * h;
                const double a =
                    (0.3 + 2.0 * formant(f, 750, 180) + 1.2 * formant(f, 1150, 220)) / h;
                v += a * std::sin(2 * kPi * h * double(i % kLoop) * (root + voice) / kLoop);
            }
        }
        w[i] = v * attack(i, kAttack - 64);
    }
    return {"choir", to_bytes(w, 118), 64, kAttack, kLoop};
}

}  // namespace

std::vector<Sample> make_samples(uint32_t sample_bytes) {
    std::vector<Sample> s(kInstrumentCount);
    s[kKick - 1] = make_kick();
    s[kSnare - 1] = make_snare();
    s[kHatClosed - 1] = make_hat_closed();
    s[kHatOpen - 1] = make_hat_open();
    s[kCrash - 1] = make_crash();
    s[kBass - 1] = make_bass();
    s[kPadMajor - 1] = make_pad("pad major", 4);
    s[kPadMinor - 1] = make_pad("pad minor", 3);
    s[kLead - 1] = make_lead();
    s[kPluck - 1] = make_pluck();
    s[kTom - 1] = make_tom();
    s[kChoir - 1] = make_choir();
    s[kFlute - 1] = make_flute();
    uint32_t used = 0;
    for (const Sample& x : s) used += uint32_t(x.data.size());
    // The bell takes whatever is left, so the module comes out at its exact size.
    if (used >= sample_bytes || (sample_bytes - used) % 2 != 0)
        throw std::runtime_error("sample budget");
    s[kBell - 1] = make_bell(sample_bytes - used);
    // Default volumes: the balance of the mix when a cell sets none.
    const uint8_t volumes[kInstrumentCount] = {64, 58, 34, 30, 40, 40, 48,
                                               48, 54, 40, 52, 56, 60, 38};
    for (size_t i = 0; i < s.size(); ++i) s[i].volume = volumes[i];
    return s;
}

}  // namespace music
