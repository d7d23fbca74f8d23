// The composition: A minor at about 131 beats a minute (speed 4, eight rows a beat, a pattern
// is two bars). Channel 0 drums (plucked arpeggios in the breakdowns), 1 bass, 2 pad or choir,
// 3 lead, bell, crash or the arpeggios' echo. Sections follow the show: intro, groove, verse on a
// soft lead, breakdown, build, chorus an octave higher on a bright lead, a bell interlude, the
// groove and a second verse whose lead is answered by a pluck, the chorus again, a second
// breakdown and build, the final chorus with a choir counter-melody, and a slower outro whose
// last chord outlasts the show's final fade. Twenty patterns make 33 positions, so some return;
// none follows itself.
#include <stdexcept>

#include "tools/music/music.h"

namespace music {
namespace {

constexpr int kBar = 32;

uint8_t note_index(const char* name) {
    static const char* const kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                           "F#", "G-", "G#", "A-", "A#", "B-"};
    for (int i = 0; i < 12; ++i) {
        if (name[0] == kNames[i][0] && name[1] == kNames[i][1]) {
            const int octave = name[2] - '1';
            if (octave < 0 || octave > 2) break;
            return uint8_t(octave * 12 + i + 1);
        }
    }
    throw std::runtime_error(std::string("bad note ") + name);
}

struct Chord {
    int root;  // 1..12: C .. B
    bool minor;
};
constexpr Chord kAm{10, true}, kF{6, false}, kC{1, false}, kG{8, false}, kEm{5, true}, kDm{3, true},
    kBb{11, false}, kA{10, false}, kE{5, false};

int pad_note(Chord c) { return c.root <= 4 ? c.root + 12 : c.root; }
// The bass stays in the octave from C-2 up (65 Hz and above).
int bass_note(Chord c) { return c.root + 12; }
int third(Chord c) { return c.minor ? 3 : 4; }

constexpr int kLeadChannel = 3;
// A crash on the lead's channel rings this many rows at four ticks a row before the lead may
// come in again.
constexpr int kCrashRows = 12;

struct Builder {
    Pattern cells = Pattern(kRows * kChannels);
    Cell& at(int row, int ch) { return cells[size_t(row * kChannels + ch)]; }
    void note(int row, int ch, uint8_t sample, int note, uint8_t effect = 0,
              uint8_t parameter = 0) {
        if (note < 1 || note > 36) throw std::runtime_error("note out of range");
        at(row, ch) = Cell{sample, uint8_t(note), effect, parameter};
    }
    void effect(int row, int ch, uint8_t effect, uint8_t parameter) {
        at(row, ch).effect = effect;
        at(row, ch).parameter = parameter;
    }
    // The crash of a section's downbeat, on the lead's channel while the lead rests.
    void crash() {
        for (int row = 0; row < kCrashRows; ++row) {
            if (at(row, kLeadChannel).note != 0) throw std::runtime_error("lead under the crash");
        }
        note(0, kLeadChannel, kCrash, 25);
    }
};

enum class Drums { Hats, KickHats, Basic, Full, Roll };

// Drums on channel 0. The open hat is left to ring: nothing follows it for four rows.
void drums(Builder& b, Drums style, bool fill) {
    if (style == Drums::Roll) {
        // Snares closer and closer together, louder as they come.
        for (int row = 0; row < kRows;) {
            const int step = row < 32 ? 8 : row < 48 ? 4 : row < 56 ? 2 : 1;
            b.note(row, 0, kSnare, 25, 12, uint8_t(20 + row * 44 / 63));
            row += step;
        }
        b.note(0, 0, kKick, 25);
        return;
    }
    for (int bar = 0; bar < 2; ++bar) {
        const int r = bar * kBar;
        switch (style) {
        case Drums::Hats:
            for (int i = 4; i < kBar; i += 8) b.note(r + i, 0, kHatClosed, 25, 12, 24);
            break;
        case Drums::KickHats:
            for (int i = 0; i < kBar; i += 8) b.note(r + i, 0, kKick, 25, 12, 48);
            for (int i = 4; i < kBar; i += 8) b.note(r + i, 0, kHatClosed, 25, 12, 28);
            break;
        case Drums::Basic:
        case Drums::Full:
            if (style == Drums::Full) {
                for (int i = 2; i < kBar - 4; i += 4) b.note(r + i, 0, kHatClosed, 25, 12, 18);
            }
            b.note(r + 0, 0, kKick, 25);
            b.note(r + 4, 0, kHatClosed, 25);
            b.note(r + 8, 0, kSnare, 25);
            b.note(r + 12, 0, kHatClosed, 25);
            b.note(r + 16, 0, kKick, 25);
            b.note(r + 20, 0, kHatClosed, 25);
            b.note(r + 22, 0, kKick, 25, 12, 44);
            b.note(r + 24, 0, kSnare, 25);
            b.note(r + 28, 0, kHatOpen, 25, 12, 22);
            break;
        case Drums::Roll: break;
        }
    }
    if (fill) {
        b.note(56, 0, kSnare, 25);
        b.note(58, 0, kTom, 29);
        b.note(60, 0, kTom, 25);
        b.note(61, 0, kSnare, 25, 12, 40);
        b.note(62, 0, kTom, 20);
    }
}

enum class Bass { None, Long, Eighths };

void bass(Builder& b, Bass style, const Chord* chords, int per_pattern) {
    const int span = kRows / per_pattern;
    for (int c = 0; c < per_pattern; ++c) {
        const int root = bass_note(chords[c]);
        const int r = c * span;
        if (style == Bass::Long) {
            for (int i = 0; i < span; i += 16) b.note(r + i, 1, kBass, root);
        } else if (style == Bass::Eighths) {
            static const int kLine[8] = {0, 0, 12, 0, 7, 0, 12, 7};
            for (int i = 0; i < span; i += 4) b.note(r + i, 1, kBass, root + kLine[(i / 4) % 8]);
        }
    }
}

void pad(Builder& b, const Chord* chords, int per_pattern, uint8_t sample_major,
         uint8_t sample_minor) {
    const int span = kRows / per_pattern;
    for (int c = 0; c < per_pattern; ++c) {
        const uint8_t sample = chords[c].minor ? sample_minor : sample_major;
        b.note(c * span, 2, sample, pad_note(chords[c]));
    }
}

// Plucked arpeggio in sixteenths on channel 0, with an echo three rows later on channel 3.
// The second time the figure turns downwards.
void arpeggio(Builder& b, const Chord* chords, bool falling) {
    for (int c = 0; c < 2; ++c) {
        const int base = pad_note(chords[c]) + (pad_note(chords[c]) <= 12 ? 12 : 0);
        const int t = third(chords[c]);
        const int rising[8] = {0, t, 7, 12, 7, t, 0, 7};
        const int turning[8] = {12, 7, t, 0, t, 7, 12, t + 12};
        const int* steps = falling ? turning : rising;
        for (int i = 0; i < kBar; i += 2) {
            const int n = base + steps[(i / 2) % 8];
            b.note(c * kBar + i, 0, kPluck, n);
            if (c * kBar + i + 3 < kRows) b.note(c * kBar + i + 3, 3, kPluck, n, 12, 16);
        }
    }
}

struct Phrase {
    const char* note;  // "" = rest; a leading '~' glides into the note
    int rows;
    uint8_t sample = 0;  // 0: the line's own instrument; another one answers it
};

void melody(Builder& b, int ch, uint8_t sample, const std::vector<Phrase>& phrase) {
    int row = 0;
    for (const Phrase& p : phrase) {
        if (p.note[0] != 0) {
            const uint8_t s = p.sample ? p.sample : sample;
            const bool glide = p.note[0] == '~';
            const int n = note_index(p.note + (glide ? 1 : 0));
            if (glide) {
                b.note(row, ch, s, n, 3, 0x0C);
                for (int i = 1; i < p.rows && i < 3; ++i) b.effect(row + i, ch, 3, 0);
            } else {
                b.note(row, ch, s, n);
            }
            // The leads sing with a vibrato that comes in after the note has spoken.
            if ((s == kLead || s == kFlute) && p.rows >= 8) {
                for (int i = 4; i < p.rows; ++i)
                    b.effect(row + i, ch, 4, i == 4 ? (s == kLead ? 0x43 : 0x52) : 0);
            }
        }
        row += p.rows;
    }
    if (row != kRows) throw std::runtime_error("phrase length");
}

Pattern section(Drums d, bool crash, bool fill, Bass bs, const std::vector<Chord>& chords,
                uint8_t pad_major, uint8_t pad_minor, uint8_t lead,
                const std::vector<Phrase>& phrase) {
    Builder b;
    drums(b, d, fill);
    bass(b, bs, chords.data(), int(chords.size()));
    pad(b, chords.data(), int(chords.size()), pad_major, pad_minor);
    if (!phrase.empty()) melody(b, kLeadChannel, lead, phrase);
    if (crash) b.crash();
    return b.cells;
}

}  // namespace

// The score, one section and its phrase to a line; the formatter leaves it as written.
// clang-format off
std::vector<Pattern> make_patterns() {
    std::vector<Pattern> p(kPatterns);
    const std::vector<Phrase> none;
    constexpr uint8_t kAnswer = kPluck;

    // 0, 1: intro. The pad swells in over hats; the kick and a long bass join.
    {
        Builder b;
        drums(b, Drums::Hats, false);
        const Chord c[2] = {kAm, kF};
        pad(b, c, 2, kPadMajor, kPadMinor);
        b.effect(0, 2, 12, 6);
        for (int r = 1; r < 24; ++r) b.effect(r, 2, 10, 0x10);
        b.effect(32, 2, 12, 32);
        b.effect(0, 1, 15, 4);  // four ticks a row from here on
        p[0] = b.cells;
    }
    p[1] = section(Drums::KickHats, false, true, Bass::Long, {kC, kG}, kPadMajor, kPadMinor, 0, none);
    // 2: the groove, and the soft lead's pick-up into the verse.
    p[2] = section(Drums::Basic, true, false, Bass::Eighths, {kAm, kF}, kPadMajor, kPadMinor, kFlute,
                   {{"", 56}, {"E-2", 4}, {"G-2", 4}});
    // 3..6: verse on the soft lead; its third line changes its last bar, the fourth turns.
    p[3] = section(Drums::Basic, false, false, Bass::Eighths, {kAm, kF}, kPadMajor, kPadMinor, kFlute,
                   {{"A-2", 8}, {"C-3", 8}, {"E-3", 12}, {"D-3", 4}, {"C-3", 8}, {"A-2", 8}, {"F-2", 8}, {"G-2", 8}});
    p[4] = section(Drums::Basic, false, true, Bass::Eighths, {kC, kG}, kPadMajor, kPadMinor, kFlute,
                   {{"E-2", 8}, {"G-2", 8}, {"C-3", 12}, {"B-2", 4}, {"D-3", 16}, {"B-2", 8}, {"G-2", 8}});
    p[5] = section(Drums::Basic, false, false, Bass::Eighths, {kAm, kF}, kPadMajor, kPadMinor, kFlute,
                   {{"A-2", 8}, {"C-3", 8}, {"E-3", 12}, {"D-3", 4},
                    {"F-3", 8}, {"E-3", 4}, {"D-3", 4}, {"C-3", 8}, {"A-2", 8}});
    p[6] = section(Drums::Basic, false, true, Bass::Eighths, {kDm, kE}, kPadMajor, kPadMinor, kFlute,
                   {{"D-3", 8}, {"F-3", 8}, {"A-3", 12}, {"G-3", 4}, {"G#3", 16}, {"B-2", 8}, {"E-3", 8}});
    // 7, 8: breakdown, plucked arpeggios over the pad, no drums; the second turns downwards.
    for (int i = 0; i < 2; ++i) {
        Builder b;
        const Chord c[2] = {i == 0 ? kAm : kF, i == 0 ? kEm : kG};
        arpeggio(b, c, i == 1);
        bass(b, Bass::Long, c, 2);
        pad(b, c, 2, kPadMajor, kPadMinor);
        p[size_t(7 + i)] = b.cells;
    }
    // 9: build; the bright lead enters.
    p[9] = section(Drums::Roll, false, false, Bass::Eighths, {kF, kG}, kPadMajor, kPadMinor, kLead,
                   {{"", 32}, {"C-3", 8}, {"D-3", 8}, {"E-3", 8}, {"G-3", 8}});
    // 10..13: chorus an octave above the verse, on the bright lead. The hook comes in after the
    // crash; its second time ends higher.
    p[10] = section(Drums::Full, true, false, Bass::Eighths, {kF, kG}, kPadMajor, kPadMinor, kLead,
                    {{"", 12}, {"C-3", 4}, {"F-3", 8}, {"~E-3", 4}, {"F-3", 4},
                     {"A-3", 8}, {"G-3", 8}, {"F-3", 4}, {"~E-3", 4}, {"D-3", 8}});
    p[11] = section(Drums::Full, false, true, Bass::Eighths, {kEm, kAm}, kPadMajor, kPadMinor, kLead,
                    {{"E-3", 12}, {"G-3", 4}, {"B-3", 8}, {"~A-3", 8}, {"A-3", 16}, {"E-3", 8}, {"C-3", 8}});
    p[12] = section(Drums::Full, false, false, Bass::Eighths, {kF, kG}, kPadMajor, kPadMinor, kLead,
                    {{"C-3", 4}, {"F-3", 8}, {"~E-3", 4}, {"F-3", 8}, {"A-3", 8},
                     {"B-3", 8}, {"A-3", 4}, {"G-3", 4}, {"D-3", 8}, {"G-3", 8}});
    p[13] = section(Drums::Full, false, true, Bass::Eighths, {kDm, kE}, kPadMajor, kPadMinor, kLead,
                    {{"F-3", 8}, {"A-3", 8}, {"D-3", 8}, {"F-3", 8}, {"E-3", 12}, {"G#3", 4}, {"B-3", 16}});
    // 14, 15: bell interlude over the choir.
    p[14] = section(Drums::Basic, true, false, Bass::Eighths, {kDm, kBb}, kChoir, kChoir, kBell,
                    {{"", 12}, {"A-2", 4}, {"F-3", 8}, {"E-3", 8},
                     {"F-3", 6}, {"D-3", 2}, {"A#2", 8}, {"C-3", 8}, {"D-3", 8}});
    p[15] = section(Drums::Full, false, true, Bass::Eighths, {kC, kA}, kChoir, kChoir, kBell,
                    {{"E-3", 8}, {"G-3", 8}, {"C-3", 8}, {"E-3", 8}, {"C#3", 8}, {"E-3", 8}, {"A-3", 16}});
    // 16, 17: second verse on the bright lead, each half bar answered by the pluck above it.
    p[16] = section(Drums::Basic, false, false, Bass::Eighths, {kAm, kF}, kPadMajor, kPadMinor, kLead,
                    {{"A-2", 6}, {"C-3", 2}, {"E-3", 8}, {"A-3", 4, kAnswer}, {"G-3", 4, kAnswer}, {"E-3", 8, kAnswer},
                     {"C-3", 6}, {"A-2", 2}, {"F-2", 8}, {"F-3", 4, kAnswer}, {"E-3", 4, kAnswer}, {"C-3", 8, kAnswer}});
    p[17] = section(Drums::Basic, false, true, Bass::Eighths, {kC, kG}, kPadMajor, kPadMinor, kLead,
                    {{"E-2", 6}, {"G-2", 2}, {"C-3", 8}, {"G-3", 4, kAnswer}, {"E-3", 4, kAnswer}, {"C-3", 8, kAnswer},
                     {"D-3", 6}, {"B-2", 2}, {"G-2", 8}, {"B-2", 4, kAnswer}, {"D-3", 4, kAnswer}, {"G-3", 8, kAnswer}});
    // 18: final chorus, a chord every bar half, the choir singing a counter-melody under the hook.
    {
        Builder b;
        const Chord c[4] = {kF, kG, kEm, kAm};
        drums(b, Drums::Full, true);
        bass(b, Bass::Eighths, c, 4);
        melody(b, 2, kChoir, {{"A-1", 8}, {"C-2", 8}, {"B-1", 8}, {"D-2", 8},
                              {"G-1", 8}, {"B-1", 8}, {"C-2", 8}, {"E-2", 8}});
        melody(b, kLeadChannel, kLead, {{"", 12}, {"C-3", 4}, {"A-3", 8}, {"F-3", 8},
                                        {"G-3", 8}, {"D-3", 8}, {"E-3", 4}, {"G-3", 4}, {"A-3", 8}});
        b.crash();
        p[18] = b.cells;
    }
    // 19: outro at six ticks a row, Am F G, and a last A minor chord at ten ticks a row that
    // rings through the show's final fade; the pad thins out slowly but never stops.
    {
        Builder b;
        const Chord c[4] = {kAm, kF, kG, kAm};
        pad(b, c, 4, kPadMajor, kPadMinor);
        bass(b, Bass::Long, c, 4);
        melody(b, kLeadChannel, kBell, {{"E-3", 16}, {"C-3", 16}, {"D-3", 16}, {"A-2", 16}});
        for (int r = 0; r < 48; r += 8) b.note(r + 4, 0, kHatClosed, 25, 12, uint8_t(24 - r / 3));
        for (int r = 2; r < kRows; r += 4) b.effect(r, 2, 14, 0xB1);
        b.effect(0, 0, 15, 6);
        b.effect(48, 0, 15, 10);
        p[19] = b.cells;
    }
    return p;
}
// clang-format on

std::vector<uint8_t> make_order() {
    // The second chorus ends on the final chorus's pattern, the second breakdown turns the first
    // one round, and the final chorus brings the hook back between two of its own.
    return {0,  1,  2, 3, 4,  5,  6,  7,  8, 9, 10, 11, 12, 13, 14, 15, 2,
            16, 17, 5, 6, 10, 11, 18, 13, 8, 7, 9,  18, 11, 12, 18, 19};
}

}  // namespace music
