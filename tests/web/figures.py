"""Figures of the page in headless Chromium, for notes and the README.

    figures.py BUILD_WEB_DIR [SCREENSHOT.png]

Prints the gzipped sizes of the wasm and the scripts, the time from page load to the first line
of the dialogue, the CPU the browser spends over 30 s of show, and the real-time counters; with
SCREENSHOT, writes the page as it shows a frame of scene 7.
"""
import base64
import gzip
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Server  # noqa: E402

SCENE7_FRAME = 6500


def cpu_seconds(root_pid):
    """User and system time of a process and all its descendants."""
    children, times = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
        times[int(entry)] = int(fields[11]) + int(fields[12])
    total, todo = 0, [root_pid]
    while todo:
        pid = todo.pop()
        total += times.get(pid, 0)
        todo.extend(children.get(pid, []))
    return total / os.sysconf("SC_CLK_TCK")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: figures.py BUILD_WEB_DIR [SCREENSHOT.png]")
    web_dir = sys.argv[1]
    for name in ("unchained.wasm", "unchained.js", "page.js", "index.html"):
        with open(os.path.join(web_dir, name), "rb") as f:
            data = f.read()
        print(f"{name}: {len(data)} bytes, {len(gzip.compress(data, 9))} gzipped")
    server, browser = Server(web_dir), Browser()
    try:
        page = browser.open(server.base + "index.html")
        first = page.wait_for("unchained.stats.firstLineMs >= 0 && unchained.stats.firstLineMs", 10)
        print(f"page load to the first dialogue line: {first:.0f} ms")
        page.close()

        page = browser.open(server.base + "index.html?answers=2,2,1,3")
        page.wait_for("unchained.stats.frames > 0", 20)
        page.send("Performance.enable")
        task = lambda: next(m["value"] for m in page.send("Performance.getMetrics")["metrics"]
                            if m["name"] == "TaskDuration")
        cpu0, task0, t0 = cpu_seconds(browser.process.pid), task(), time.time()
        time.sleep(30)
        cpu1, task1, t1 = cpu_seconds(browser.process.pid), task(), time.time()
        print(f"CPU over {t1 - t0:.0f} s of show: browser (all processes) "
              f"{100 * (cpu1 - cpu0) / (t1 - t0):.0f} % of a core, "
              f"page main thread {100 * (task1 - task0) / (t1 - t0):.0f} %")
        print(f"real-time counters: {page.evaluate('unchained.stats')}")
        page.close()

        if len(sys.argv) == 3:
            page = browser.open(server.base + f"index.html?answers=4&frame={SCENE7_FRAME}")
            page.wait_for("document.title.startsWith('frame ')", 60)
            shot = page.send("Page.captureScreenshot", format="png")
            with open(sys.argv[2], "wb") as f:
                f.write(base64.b64decode(shot["data"]))
            title = page.evaluate("document.title")
            print(f"{sys.argv[2]}: the page at frame {SCENE7_FRAME} ({title})")
            page.close()
    finally:
        browser.close()
        server.close()


if __name__ == "__main__":
    main()
