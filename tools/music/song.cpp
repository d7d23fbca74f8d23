// The composition: A minor at about 131 beats a minute (speed 4, eight rows a beat, a pattern
// is two bars). Channel 0 drums (plucked arpeggios in the breakdowns), 1 bass, 2 pad or choir,
// 3 lead, bell or the arpeggios' echo. Sections follow the show: intro, verse, verse with lead,
// breakdown, build, chorus, a bell interlude in D minor, the verse and chorus again, a second
// breakdown and build, the final chorus twice, and a slower outro.
#include <stdexcept>

#include "tools/music/music.h"

namespace music {
namespace {

constexpr int kBar = 32;

uint8_t note_index(const char* name) {
    static const char* const kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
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
constexpr Chord kAm{10, true}, kF{6, false}, kC{1, false}, kG{8, false}, kEm{5, true},
    kDm{3, true}, kBb{11, false}, kA{10, false}, kE{5, false};

int pad_note(Chord c) { return c.root <= 4 ? c.root + 12 : c.root; }
int bass_note(Chord c) { return c.root <= 4 ? c.root + 12 : c.root; }
int third(Chord c) { return c.minor ? 3 : 4; }

struct Builder {
    Pattern cells = Pattern(kRows * kChannels);
    Cell& at(int row, int ch) { return cells[size_t(row * kChannels + ch)]; }
    void note(int row, int ch, uint8_t sample, int note, uint8_t effect = 0, uint8_t parameter = 0) {
        if (note < 1 || note > 36) throw std::runtime_error("note out of range");
        at(row, ch) = Cell{sample, uint8_t(note), effect, parameter};
    }
    void effect(int row, int ch, uint8_t effect, uint8_t parameter) {
        at(row, ch).effect = effect;
        at(row, ch).parameter = parameter;
    }
};

enum class Drums { Hats, KickHats, Basic, Full, Roll };

void drums(Builder& b, Drums style, bool crash, bool fill) {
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
                for (int i = 2; i < kBar; i += 4) b.note(r + i, 0, kHatClosed, 25, 12, 18);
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
        case Drums::Roll:
            break;
        }
    }
    if (crash) b.note(0, 0, kKickCrash, 25);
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

void pad(Builder& b, const Chord* chords, int per_pattern, uint8_t sample_major, uint8_t sample_minor) {
    const int span = kRows / per_pattern;
    for (int c = 0; c < per_pattern; ++c) {
        const uint8_t sample = chords[c].minor ? sample_minor : sample_major;
        b.note(c * span, 2, sample, pad_note(chords[c]));
    }
}

// Plucked arpeggio in sixteenths on channel 0, with an echo three rows later on channel 3.
void arpeggio(Builder& b, const Chord* chords) {
    for (int c = 0; c < 2; ++c) {
        const int base = pad_note(chords[c]) + (pad_note(chords[c]) <= 12 ? 12 : 0);
        const int steps[8] = {0, third(chords[c]), 7, 12, 7, third(chords[c]), 0, 7};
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
};

void melody(Builder& b, uint8_t sample, const std::vector<Phrase>& phrase, bool vibrato) {
    int row = 0;
    for (const Phrase& p : phrase) {
        if (p.note[0] != 0) {
            const bool glide = p.note[0] == '~';
            const int n = note_index(p.note + (glide ? 1 : 0));
            if (glide) {
                b.note(row, 3, sample, n, 3, 0x0C);
                for (int i = 1; i < p.rows && i < 3; ++i) b.effect(row + i, 3, 3, 0);
            } else {
                b.note(row, 3, sample, n);
            }
            if (vibrato && p.rows >= 8) {
                for (int i = 4; i < p.rows; ++i) b.effect(row + i, 3, 4, i == 4 ? 0x43 : 0);
            }
        }
        row += p.rows;
    }
    if (row != kRows) throw std::runtime_error("phrase length");
}

Pattern section(Drums d, bool crash, bool fill, Bass bs, const std::vector<Chord>& chords,
                uint8_t pad_major, uint8_t pad_minor, uint8_t lead, const std::vector<Phrase>& phrase) {
    Builder b;
    drums(b, d, crash, fill);
    bass(b, bs, chords.data(), int(chords.size()));
    pad(b, chords.data(), int(chords.size()), pad_major, pad_minor);
    if (!phrase.empty()) melody(b, lead, phrase, lead == kLead);
    return b.cells;
}

}  // namespace

std::vector<Pattern> make_patterns() {
    std::vector<Pattern> p(kPatterns);
    const std::vector<Phrase> none;

    // 0, 1: intro. The pad swells in over hats; the kick and a long bass join.
    {
        Builder b;
        drums(b, Drums::Hats, false, false);
        const Chord c[2] = {kAm, kF};
        pad(b, c, 2, kPadMajor, kPadMinor);
        b.effect(0, 2, 12, 6);
        for (int r = 1; r < 24; ++r) b.effect(r, 2, 10, 0x10);
        b.effect(32, 2, 12, 32);
        b.effect(0, 1, 15, 4);  // four ticks a row from here on
        p[0] = b.cells;
    }
    p[1] = section(Drums::KickHats, false, true, Bass::Long, {kC, kG}, kPadMajor, kPadMinor, 0, none);
    // 2, 3: verse groove.
    p[2] = section(Drums::Basic, true, false, Bass::Eighths, {kAm, kF}, kPadMajor, kPadMinor, 0, none);
    p[3] = section(Drums::Basic, false, true, Bass::Eighths, {kC, kG}, kPadMajor, kPadMinor, 0, none);
    // 4, 5, 6: verse with the lead.
    p[4] = section(Drums::Basic, false, false, Bass::Eighths, {kAm, kF}, kPadMajor, kPadMinor, kLead,
                   {{"A-2", 8}, {"C-3", 8}, {"E-3", 12}, {"D-3", 4}, {"C-3", 8}, {"A-2", 8}, {"F-2", 8}, {"G-2", 8}});
    p[5] = section(Drums::Basic, false, true, Bass::Eighths, {kC, kG}, kPadMajor, kPadMinor, kLead,
                   {{"E-2", 8}, {"G-2", 8}, {"C-3", 12}, {"B-2", 4}, {"D-3", 16}, {"B-2", 8}, {"G-2", 8}});
    p[6] = section(Drums::Basic, false, true, Bass::Eighths, {kDm, kE}, kPadMajor, kPadMinor, kLead,
                   {{"D-3", 8}, {"F-3", 8}, {"A-3", 12}, {"G-3", 4}, {"G#3", 16}, {"B-2", 8}, {"E-3", 8}});
    // 7, 8: breakdown, plucked arpeggios over the pad, no drums.
    for (int i = 0; i < 2; ++i) {
        Builder b;
        const Chord c[2] = {i == 0 ? kAm : kF, i == 0 ? kEm : kG};
        arpeggio(b, c);
        bass(b, Bass::Long, c, 2);
        pad(b, c, 2, kPadMajor, kPadMinor);
        p[size_t(7 + i)] = b.cells;
    }
    // 9: build.
    p[9] = section(Drums::Roll, false, false, Bass::Eighths, {kF, kG}, kPadMajor, kPadMinor, kLead,
                   {{"", 32}, {"C-3", 8}, {"D-3", 8}, {"E-3", 8}, {"G-3", 8}});
    // 10, 11, 12: chorus.
    p[10] = section(Drums::Full, true, false, Bass::Eighths, {kF, kG}, kPadMajor, kPadMinor, kLead,
                    {{"C-3", 4}, {"F-3", 8}, {"~E-3", 4}, {"F-3", 8}, {"A-3", 8},
                     {"G-3", 8}, {"F-3", 4}, {"~E-3", 4}, {"D-3", 8}, {"B-2", 8}});
    p[11] = section(Drums::Full, false, true, Bass::Eighths, {kEm, kAm}, kPadMajor, kPadMinor, kLead,
                    {{"E-3", 12}, {"G-3", 4}, {"B-3", 8}, {"~A-3", 8}, {"A-3", 16}, {"E-3", 8}, {"C-3", 8}});
    p[12] = section(Drums::Full, false, true, Bass::Eighths, {kDm, kE}, kPadMajor, kPadMinor, kLead,
                    {{"F-3", 8}, {"A-3", 8}, {"D-3", 8}, {"F-3", 8}, {"E-3", 12}, {"G#3", 4}, {"B-3", 16}});
    // 13, 14, 15: bell interlude over the choir.
    p[13] = section(Drums::Basic, true, false, Bass::Eighths, {kDm, kBb}, kChoir, kChoir, kBell,
                    {{"D-3", 6}, {"A-2", 2}, {"F-3", 8}, {"E-3", 8}, {"D-3", 8},
                     {"F-3", 6}, {"D-3", 2}, {"A#2", 8}, {"C-3", 8}, {"D-3", 8}});
    p[14] = section(Drums::Basic, false, true, Bass::Eighths, {kC, kA}, kChoir, kChoir, kBell,
                    {{"E-3", 8}, {"G-3", 8}, {"C-3", 8}, {"E-3", 8}, {"C#3", 8}, {"E-3", 8}, {"A-3", 16}});
    p[15] = section(Drums::Full, false, true, Bass::Eighths, {kBb, kC}, kChoir, kChoir, kBell,
                    {{"D-3", 8}, {"F-3", 8}, {"A#2", 16}, {"C-3", 8}, {"E-3", 8}, {"G-3", 16}});
    // 16: second breakdown over the choir; 17: second build.
    {
        Builder b;
        const Chord c[2] = {kAm, kF};
        arpeggio(b, c);
        bass(b, Bass::Long, c, 2);
        pad(b, c, 2, kChoir, kChoir);
        p[16] = b.cells;
    }
    p[17] = section(Drums::Roll, false, false, Bass::Eighths, {kDm, kE}, kPadMajor, kPadMinor, kLead,
                    {{"D-3", 8}, {"A-2", 8}, {"D-3", 8}, {"F-3", 8}, {"E-3", 8}, {"G#2", 8}, {"B-2", 8}, {"E-3", 8}});
    // 18: final chorus, a chord every bar half.
    p[18] = section(Drums::Full, true, true, Bass::Eighths, {kF, kG, kEm, kAm}, kPadMajor, kPadMinor, kLead,
                    {{"A-3", 8}, {"F-3", 8}, {"G-3", 8}, {"D-3", 8}, {"E-3", 8}, {"G-3", 4}, {"B-3", 4}, {"A-3", 16}});
    // 19: outro at six ticks a row; the pad thins out slowly but never stops.
    {
        Builder b;
        const Chord c[2] = {kAm, kF};
        pad(b, c, 2, kPadMajor, kPadMinor);
        bass(b, Bass::Long, c, 2);
        melody(b, kBell, {{"A-2", 16}, {"E-3", 16}, {"F-3", 16}, {"C-3", 16}}, false);
        for (int r = 0; r < kRows; r += 8) b.note(r + 4, 0, kHatClosed, 25, 12, uint8_t(24 - r / 4));
        for (int r = 2; r < kRows; r += 4) {
            if (b.at(r, 2).effect == 0) b.effect(r, 2, 14, 0xB1);
        }
        b.effect(0, 0, 15, 6);
        p[19] = b.cells;
    }
    return p;
}

std::vector<uint8_t> make_order() {
    return {0, 1, 2, 3, 2, 4, 5, 4, 6, 7, 8, 9, 10, 11, 10, 12, 13,
            14, 13, 15, 2, 3, 4, 5, 10, 11, 10, 12, 16, 17, 18, 18, 19};
}

}  // namespace music
