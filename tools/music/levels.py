#!/usr/bin/env python3
"""Levels of the show's module, measured through the program's own mixers.

usage: levels.py BUILD_DIR MODULE [--device sb|gus] [--rate HZ] [--sections POS:NAME,...]

Each role (drums, bass, pad, lead) is rendered alone by `unchained-mod render` from a copy of
the module in which the cells of every other role are emptied (speed commands stay), and the
whole song too. Prints the RMS in dBFS per role and per section, the peak of the whole mix and
the RMS of what the whole mix has below 60 Hz (through sox).
"""
import array
import math
import os
import subprocess
import sys
import tempfile
import wave

ROLES = {
    "drums": ("kick", "snare", "hihat", "crash", "tom", "ride"),
    "bass": ("bass",),
    "pad": ("pad", "choir", "strings"),
    "lead": ("lead", "pluck", "bell", "echo", "flute", "answer"),
}

# Order positions at which each section of the song starts, and the section's name.
SECTIONS = "0:intro,2:groove,3:verse,7:breakdown,9:build,10:chorus,14:interlude,16:verse 2," \
           "21:chorus 2,25:breakdown 2,28:final chorus,32:outro"


def parse(data):
    names = [data[20 + 30 * i:42 + 30 * i].split(b"\0")[0].decode() for i in range(31)]
    length = data[950]
    order = list(data[952:952 + length])
    patterns = max(data[952:1080]) + 1
    return names, order, patterns


def role_of(name):
    for role, words in ROLES.items():
        if any(name.startswith(w) for w in words):
            return role
    return None


def keep_only(data, role, names, patterns):
    out = bytearray(data)
    for p in range(patterns):
        for cell in range(256):
            at = 1084 + (p * 256 + cell) * 4
            c = out[at:at + 4]
            sample = (c[0] & 0xF0) | (c[2] >> 4)
            if sample and role_of(names[sample - 1]) != role:
                effect = c[2] & 0x0F
                if effect == 0x0F:
                    out[at:at + 4] = bytes([0, 0, 0x0F, c[3]])
                else:
                    out[at:at + 4] = bytes(4)
    return bytes(out)


def section_ticks(data, order):
    """Tick at which each order position starts (speed commands only, as the song uses)."""
    starts, tick, speed = [], 0, 6
    for pos in order:
        starts.append(tick)
        for row in range(64):
            for ch in range(4):
                at = 1084 + (pos * 256 + row * 4 + ch) * 4
                if data[at + 2] & 0x0F == 0x0F and 0 < data[at + 3] < 32:
                    speed = data[at + 3]
            tick += speed
    return starts, tick


def read_wav(path):
    with wave.open(path) as w:
        width, channels, frames = w.getsampwidth(), w.getnchannels(), w.getnframes()
        raw = w.readframes(frames)
    if width == 1:
        values = [(b - 128) / 128.0 for b in raw]
    else:
        values = [v / 32768.0 for v in array.array("h", raw)]
    if channels == 2:
        values = [(values[i] + values[i + 1]) / 2 for i in range(0, len(values), 2)]
    return values


def db(x):
    return 20 * math.log10(x) if x > 0 else -math.inf


def rms(values):
    return db(math.sqrt(sum(v * v for v in values) / max(1, len(values))))


def main():
    build, module = sys.argv[1], sys.argv[2]
    device = sys.argv[sys.argv.index("--device") + 1] if "--device" in sys.argv else "sb"
    rate = sys.argv[sys.argv.index("--rate") + 1] if "--rate" in sys.argv else "21000"
    sections = sys.argv[sys.argv.index("--sections") + 1] if "--sections" in sys.argv else SECTIONS
    sections = [(int(pos), name) for pos, name in (s.split(":") for s in sections.split(","))]
    data = open(module, "rb").read()
    names, order, patterns = parse(data)
    starts, total = section_ticks(data, order)
    tool = os.path.join(build, "unchained-mod")
    table = {}
    with tempfile.TemporaryDirectory() as tmp:
        for role in ["all"] + list(ROLES):
            mod = os.path.join(tmp, role + ".mod")
            with open(mod, "wb") as f:
                f.write(data if role == "all" else keep_only(data, role, names, patterns))
            out = os.path.join(tmp, role + ".wav")
            subprocess.run([tool, "render", mod, "-o", out, "--device", device, "--rate", rate],
                           check=True, stdout=subprocess.DEVNULL)
            values = read_wav(out)
            per_tick = len(values) / total
            row = [rms(values)]
            bounds = [starts[pos] for pos, _ in sections] + [total]
            for i in range(len(sections)):
                row.append(rms(values[int(bounds[i] * per_tick):int(bounds[i + 1] * per_tick)]))
            table[role] = row
            if role == "all":
                peak = max(abs(v) for v in values)
                low = subprocess.run(["sox", out, "-n", "sinc", "-t", "5", "-60", "stats"],
                                     check=True, capture_output=True, text=True).stderr
                below_60 = next(line.split()[-1] for line in low.splitlines()
                                if line.startswith("RMS lev dB"))
    print(f"{device}{' ' + rate if device == 'sb' else ''}: one pass {total} ticks, peak {db(peak):.2f} dBFS, "
          f"RMS below 60 Hz {below_60} dBFS")
    print(f"{'section':14}" + "".join(f"{r:>8}" for r in table))
    for i, title in enumerate(["whole song"] + [s for _, s in sections]):
        print(f"{title:14}" + "".join(f"{table[r][i]:8.1f}" for r in table))


main()
