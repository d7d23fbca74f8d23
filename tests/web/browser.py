"""Headless Chromium driven through the DevTools protocol, and the page's server."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import websocket

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Server:
    """frontend/web/serve.py on a free port."""

    def __init__(self, directory):
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(SOURCE_DIR, "frontend/web/serve.py"), directory, "0"],
            stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline().strip()
        if not line.startswith("http://"):
            self.close()
            raise RuntimeError("the page's server did not start")
        self.base = line.rsplit("/", 1)[0] + "/"

    def close(self):
        self.process.terminate()
        self.process.wait()
        self.process.stdout.close()


class Browser:
    def __init__(self, extra_flags=()):
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if not chromium:
            raise RuntimeError("chromium is not installed")
        self.profile = tempfile.mkdtemp(prefix="unchained-chromium-")
        flags = ["--headless=new", "--no-sandbox", "--remote-debugging-port=0",
                 f"--user-data-dir={self.profile}", "--no-first-run", "--mute-audio",
                 "--autoplay-policy=no-user-gesture-required", "--window-size=1024,768",
                 "--disable-dev-shm-usage",
                 *extra_flags, "about:blank"]
        # The sound goes to no sound server of this machine: without one Chromium plays to its
        # own clock, as on a CI machine.
        env = {**os.environ, "PULSE_SERVER": "unix:/nonexistent"}
        self.process = subprocess.Popen([chromium, *flags], stderr=subprocess.PIPE, text=True,
                                        env=env)
        url = None
        deadline = time.time() + 30
        while time.time() < deadline:
            line = self.process.stderr.readline()
            if not line and self.process.poll() is not None:
                break
            found = re.search(r"DevTools listening on (ws://\S+)", line)
            if found:
                url = found.group(1)
                break
        if not url:
            self.close()
            raise RuntimeError("chromium did not open its DevTools port")
        # Chromium goes on logging; a full pipe would stop it.
        threading.Thread(target=self.process.stderr.read, daemon=True).start()
        self.socket = websocket.create_connection(url, timeout=120)
        self.next_id = 0
        self.events = []

    def send(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def open(self, url, before_load=None):
        """A new tab at url, with the script before_load run ahead of the page's; a Page."""
        target = self.send("Target.createTarget", url="about:blank")["targetId"]
        session = self.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        page = Page(self, session, target)
        page.send("Page.enable")
        page.send("Runtime.enable")
        if before_load:
            page.send("Page.addScriptToEvaluateOnNewDocument", source=before_load)
        page.send("Page.navigate", url=url)
        self.wait_event("Page.loadEventFired", session)
        return page

    def wait_event(self, method, session, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            for i, event in enumerate(self.events):
                if event.get("method") == method and event.get("sessionId") == session:
                    return self.events.pop(i)
            self.socket.settimeout(max(0.1, deadline - time.time()))
            try:
                self.events.append(json.loads(self.socket.recv()))
            except websocket.WebSocketTimeoutException:
                break
            finally:
                self.socket.settimeout(120)
        raise RuntimeError(f"no {method} within {timeout} s")

    def close(self):
        if getattr(self, "socket", None):
            try:
                self.socket.close()
            except OSError:
                pass
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stderr.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, browser, session, target):
        self.browser, self.session, self.target = browser, session, target

    def send(self, method, **params):
        return self.browser.send(method, self.session, **params)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout):
        """Polls expression until it is truthy; returns its value, or None at the timeout."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.05)
        return None

    def key(self, key, code, text=None, key_code=0):
        """A key pressed and released, as the keyboard sends it."""
        for kind in ("keyDown", "keyUp"):
            params = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": key_code}
            if text and kind == "keyDown":
                params["text"] = text
            self.send("Input.dispatchKeyEvent", **params)

    def close(self):
        self.browser.send("Target.closeTarget", targetId=self.target)
