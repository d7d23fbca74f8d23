"""The page in headless Chromium against the native recorder.

    web_test.py BUILD_WEB_DIR UNCHAINED_RECORD [unittest options]

Frames and sound of virtual-time runs must equal the recorder's, the dialogue must show the
program's texts for typed and clicked keys, and a real-time run must keep its frames on time
without running the sound dry.
"""
import base64
import os
import subprocess
import sys
import tempfile
import time
import unittest
import wave
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Server  # noqa: E402

WEB_DIR = RECORDER = None
SILENT, SOUND_BLASTER_21K = "4", "2,2,1,3"
FRAME_HZ = 25175000 / (800 * 449)

# Frames of every scene (1..8 in order) on both paths, the first frame and the last of the fade.
FRAMES = {
    SILENT: [0, 282, 900, 1900, 3406, 3876, 4839, 6500, 7500],
    SOUND_BLASTER_21K: [150, 575, 1200, 2000, 3406, 4200, 5000, 6000, 7000, 8613],
}
# What the line under the picture begins with at those frames of the silent run.
SILENT_WHERE = ["start"] + [f"scene {n}" for n in range(1, 9)]

ECHO = " " * 32
DEVICES = ("\nSpecify your sound hardware.\n(In few words, please.)\n\n1: Gravis Ultrasound\n"
           "2: Creative Labs Sound Blaster\n3: Sound Blaster 16\n4: No soundcard\n")
GUS_PORT = "\nAt whitch port?\n\n2: At 220h\n4: At 240h\n"
SB_PORT = "\nAt whitch port?\n\nx: At 2x0h (x=1..6)\n"
DMA = "\nChoose DMA channel. (0,1,3)\n"
RATES = "\nMixing frequency?\n\n1: 10 kHz\n2: 16 kHz\n3: 21 kHz\n"
HIGH_RATES = "4: 30 kHz\n5: 40 kHz\n"
SHOWING = "getComputedStyle(document.getElementById('show')).display === 'flex'"


def record(answers, *options):
    """The recorder's hash lines of the whole run."""
    with tempfile.TemporaryDirectory() as temp:
        hashes = os.path.join(temp, "hashes.txt")
        subprocess.run([RECORDER, "--answers", answers, "--hashes", hashes, "--quiet", *options],
                       check=True, stdout=subprocess.DEVNULL)
        with open(hashes) as f:
            return f.read().splitlines()


def title_of(page, timeout=60):
    """The title once the page has reported, or the title it had at the timeout."""
    done = page.wait_for("/^(frame |ended |unchained: )/.test(document.title) && document.title",
                         timeout)
    return done or page.evaluate("document.title")


class WebTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(WEB_DIR)
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()

    def run_page(self, query, timeout=60, where=None):
        """The title; with a list for where, the line under the picture is added to it."""
        page = self.browser.open(self.server.base + "index.html?" + query)
        try:
            title = title_of(page, timeout)
            if where is not None:
                where.append(page.evaluate("document.getElementById('where').textContent"))
            return title
        finally:
            page.close()

    def test_frames_equal_the_recorders(self):
        for answers, frames in FRAMES.items():
            lines = record(answers)
            where = []
            for n in frames:
                with self.subTest(answers=answers, frame=n):
                    self.assertEqual(self.run_page(f"answers={answers}&frame={n}", where=where),
                                     "frame " + lines[n])
            if answers == SILENT:
                self.assertEqual([w.split("  ")[0] for w in where], SILENT_WHERE)

    def test_sound_equals_the_recorders_wav(self):
        with tempfile.TemporaryDirectory() as temp:
            wav_path = os.path.join(temp, "show.wav")
            record(SOUND_BLASTER_21K, "--wav", wav_path)
            with wave.open(wav_path) as wav:
                self.assertEqual((wav.getframerate(), wav.getnchannels(), wav.getsampwidth()),
                                 (44100, 2, 2))
                native = wav.readframes(441000)
        page = self.browser.open(self.server.base +
                                 f"index.html?answers={SOUND_BLASTER_21K}&frame=0&audio=10")
        try:
            title = title_of(page)
            web = base64.b64decode(page.evaluate(
                "(() => { const b = new Uint8Array(unchained.sound().buffer); let s = '';"
                " for (let i = 0; i < b.length; i += 8192)"
                " s += String.fromCharCode(...b.subarray(i, i + 8192)); return btoa(s); })()"))
        finally:
            page.close()
        self.assertEqual(len(web), len(native))
        first = next((i for i in range(0, len(web), 2) if web[i:i + 2] != native[i:i + 2]), None)
        self.assertIsNone(first, f"first different sample: {first and first // 2}")
        self.assertEqual(title.split()[4], f"{zlib.crc32(native):08x}")

    def test_refusals_are_reported_in_the_title(self):
        cases = [
            ("answers=esc&frame=10", "ended with status 0 before frame 10"),
            ("answers=&frame=1", 'unchained: answers: not a key: ""'),
            ("answers=22&frame=1", 'unchained: answers: not a key: "22"'),
            ("answers=4&frame=-3", "unchained: frame: not a frame number: -3"),
            ("answers=4&frame=3&audio=x", "unchained: audio: not a number of seconds: x"),
        ]
        for query, title in cases:
            with self.subTest(query=query):
                shown = self.run_page(query)
                self.assertTrue(shown.startswith(title), shown)

    def test_a_browser_without_webassembly_or_web_audio_is_told_so(self):
        cases = [
            ("delete window.WebAssembly", "This browser has no WebAssembly"),
            ("delete window.AudioWorkletNode", "This browser has no Web Audio with AudioWorklet"),
        ]
        for removal, message in cases:
            with self.subTest(removal=removal):
                page = self.browser.open(self.server.base + "index.html", before_load=removal)
                try:
                    shown = page.wait_for("document.getElementById('text').innerText", 10)
                    self.assertIn(message, shown)
                    title = page.evaluate("document.title")
                    self.assertTrue(title.startswith("unchained: " + message), title)
                finally:
                    page.close()

    def test_dialogue_shows_the_programs_texts(self):
        # Keys typed on the page's keyboard; E is Esc.
        cases = [
            ("4", False, DEVICES + ECHO + "4"),
            ("x94", False, DEVICES + ECHO + "4"),
            ("E", True, DEVICES),
            ("12", False, DEVICES + ECHO + "1" + GUS_PORT + ECHO + "2"),
            ("1E", True, DEVICES + ECHO + "1" + GUS_PORT),
            # The plain Sound Blaster takes 5, drops it silently, then takes 3.
            ("22053", False, DEVICES + ECHO + "2" + SB_PORT + ECHO + "2" + DMA + ECHO + "0" +
             RATES + ECHO + "5" + ECHO + "3"),
            ("3615", False, DEVICES + ECHO + "3" + SB_PORT + ECHO + "6" + DMA + ECHO + "1" +
             RATES + HIGH_RATES + ECHO + "5"),
            ("220E", True, DEVICES + ECHO + "2" + SB_PORT + ECHO + "2" + DMA + ECHO + "0" + RATES),
        ]
        for keys, exits, text in cases:
            with self.subTest(keys=keys):
                page = self.browser.open(self.server.base + "index.html")
                try:
                    self.assertTrue(page.wait_for("unchained.screen().includes('4: No')", 10))
                    for k in keys:
                        if k == "E":
                            page.key("Escape", "Escape", key_code=27)
                        else:
                            code = "Digit" + k if k.isdigit() else "Key" + k.upper()
                            page.key(k, code, text=k, key_code=ord(k.upper()))
                    ended = "document.body.textContent.includes('ended with status 0.')"
                    shown = ended if exits else SHOWING
                    self.assertTrue(page.wait_for(shown, 10), page.evaluate("unchained.screen()"))
                    self.assertEqual(page.evaluate("unchained.screen()"), text)
                finally:
                    page.close()

    def test_dialogue_choices_can_be_clicked(self):
        page = self.browser.open(self.server.base + "index.html")
        try:
            for label in ("3: Sound Blaster 16", "2: At 220h", "1", "5: 40 kHz"):
                click = ("(() => { const b = [...document.querySelectorAll('#text button')]"
                         f".find(b => b.textContent === {label!r}); b?.click(); return !!b; }})()")
                self.assertTrue(page.wait_for(click, 5), label)
            self.assertTrue(page.wait_for(SHOWING, 10))
            self.assertEqual(page.evaluate("unchained.screen()"),
                             DEVICES + ECHO + "3" + SB_PORT + ECHO + "2" + DMA + ECHO + "1" +
                             RATES + HIGH_RATES + ECHO + "5")
        finally:
            page.close()

    def test_esc_during_the_show_reaches_the_program(self):
        page = self.browser.open(self.server.base + f"index.html?answers={SILENT}")
        try:
            self.assertTrue(page.wait_for("unchained.stats.frames > 70", 20))
            page.key("Escape", "Escape", key_code=27)
            # The final fade, then the text mode and the end of the program.
            ended = page.wait_for("document.body.textContent.includes('ended with status 0.') &&"
                                  " unchained.stats.frames", 20)
            self.assertTrue(ended)
            self.assertLess(ended, 1000)
        finally:
            page.close()

    def test_real_time_keeps_frames_on_time_and_sound_flowing(self):
        # A browser of its own: nothing left over from the other pages runs beside the show.
        browser = Browser()
        try:
            page = browser.open(self.server.base + f"index.html?answers={SOUND_BLASTER_21K}")
            self.assertTrue(page.wait_for("unchained.stats.frames > 0", 20))
            time.sleep(30)
            stats = page.evaluate("unchained.stats")
        finally:
            browser.close()
        print(f"\nreal time over 30 s: {stats}", file=sys.stderr)
        self.assertGreater(stats["frames"], 30 * 70 - 10)
        self.assertEqual((stats["underruns"], stats["audioDrops"]), (0, 0))
        self.assertLessEqual(stats["maxLatencyMs"], 100)
        # The page's thread shares the machine: under load a wake-up now and then comes a few
        # milliseconds late. None may come a whole frame late, and nearly all are within 2 ms.
        self.assertLess(stats["maxLateMs"], 1000 / FRAME_HZ, stats["lateFrames"])
        self.assertLessEqual(stats["lateFrameCount"], stats["frames"] // 50, stats["lateFrames"])


def main():
    global WEB_DIR, RECORDER
    if len(sys.argv) < 3:
        sys.exit("usage: web_test.py BUILD_WEB_DIR UNCHAINED_RECORD [unittest options]")
    WEB_DIR, RECORDER = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for path in (os.path.join(WEB_DIR, "unchained.wasm"), RECORDER):
        if not os.path.exists(path):
            sys.exit(f"web_test.py: {path} does not exist; build it first")
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])


if __name__ == "__main__":
    main()
