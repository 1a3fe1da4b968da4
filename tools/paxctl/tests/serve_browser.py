"""The console in a real browser: Debian's chromium, headless, driven over the DevTools
protocol (its WebSocket, spoken here with the standard library) against `paxctl serve` on the
virtual controller. The page loads without console errors; a point move started from its form
shows its target in the axis table; the scope draws; an output switches with a click; a held
jog button runs the axis and releasing it stops it; the path preview draws. A screenshot is
written into the build folder. Without chromium the test is skipped (exit 77)."""

import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_harness import Console, Sim, arguments, check, fail  # noqa: E402

SKIP = 77
FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--remote-debugging-port=0",
         "--window-size=1280,1500", "--remote-allow-origins=http://127.0.0.1"]


class DevTools:
    """A minimal WebSocket client (RFC 6455, text frames) for one DevTools target."""

    def __init__(self, url):
        assert url.startswith("ws://")
        hostport, _, path = url[5:].partition("/")
        host, port = hostport.split(":")
        self.sock = socket.create_connection((host, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n"
                           "Origin: http://127.0.0.1\r\n\r\n" % (path, hostport, key)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            head += self.sock.recv(1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError("no WebSocket: " + head.decode(errors="replace"))
        self.next_id = 0
        self.events = []

    def _recv_exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise RuntimeError("DevTools connection closed")
            data += chunk
        return data

    def _frame(self):
        message = b""
        while True:
            b0, b1 = self._recv_exact(2)
            length = b1 & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._recv_exact(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._recv_exact(8))[0]
            payload = self._recv_exact(length)
            opcode = b0 & 0x0F
            if opcode == 9:  # ping
                self._send(payload, 10)
                continue
            message += payload
            if b0 & 0x80:
                return message

    def _send(self, data, opcode=1):
        mask = os.urandom(4)
        n = len(data)
        head = bytes([0x80 | opcode])
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def call(self, method, **params):
        self.next_id += 1
        mine = self.next_id
        self._send(json.dumps({"id": mine, "method": method, "params": params}).encode())
        while True:
            message = json.loads(self._frame())
            if message.get("id") == mine:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return True
            time.sleep(0.1)
        fail("%s: not within %s s (%s)" % (what, seconds, expression))

    def errors(self):
        """Console errors and uncaught exceptions seen so far."""
        found = []
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.exceptionThrown":
                found.append(params["exceptionDetails"].get("text", "exception"))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                found.append(" ".join(str(a.get("value", a.get("description"))) for a in params.get("args", [])))
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                found.append(params["entry"].get("text", ""))
        return found


def eventually(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def start_chromium(profile):
    binary = shutil.which("chromium") or shutil.which("chromium-browser")
    if not binary:
        return None, None
    flags = FLAGS + ["--user-data-dir=" + profile]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # the sandbox refuses to run as root
    proc = subprocess.Popen([binary, *flags, "about:blank"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    port_file = os.path.join(profile, "DevToolsActivePort")
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if os.path.exists(port_file):
            lines = open(port_file).read().split()
            if len(lines) >= 2:
                return proc, int(lines[0])
        if proc.poll() is not None:
            fail("chromium ended at start (status %s)" % proc.returncode)
        time.sleep(0.1)
    proc.kill()
    fail("chromium did not open its DevTools port")


def page_target(port):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=5) as reply:
            for target in json.load(reply):
                if target.get("type") == "page":
                    return target["webSocketDebuggerUrl"]
        time.sleep(0.1)
    fail("no page target in chromium")


def main():
    args = arguments()
    if not (shutil.which("chromium") or shutil.which("chromium-browser")):
        print("chromium not found (Debian: chromium): the browser test is skipped")
        sys.exit(SKIP)
    sim = Sim(args.paxsim)
    console = Console(args.paxctl, sim.port)
    profile = tempfile.mkdtemp(prefix="paxctl-chromium-")
    browser = None
    try:
        browser, port = start_chromium(profile)
        tools = DevTools(page_target(port))
        for domain in ("Runtime", "Log", "Page"):
            tools.call(domain + ".enable")
        tools.call("Emulation.setDeviceMetricsOverride", width=1280, height=1500, deviceScaleFactor=1, mobile=False)
        tools.call("Page.navigate", url=console.origin + "/")
        tools.wait_for("document.readyState === 'complete' && !!document.getElementById('command-0')", 15,
                       "the page loads and builds its axis table")
        tools.wait_for("/updates\\/s/.test(document.getElementById('rate').textContent) && "
                       "parseInt(document.getElementById('rate').textContent) >= 10", 20,
                       "the event stream updates the page")
        check(True, "the page loads and the event stream runs at %s" % tools.evaluate(
            "document.getElementById('rate').textContent"))
        check(tools.evaluate("document.getElementById('card').textContent.includes('1542')"),
              "the card summary shows the model")

        # A point move from the page's form.
        tools.evaluate("""(() => {
            document.getElementById('move-axis').value = '0';
            document.getElementById('move-mode').value = 'position';
            document.getElementById('move-value').value = '12.5';
            document.getElementById('move-go').click(); })()""")
        tools.wait_for("document.getElementById('command-0').textContent === '12.500' && "
                       "document.getElementById('state-0').textContent === 'idle'", 20,
                       "the axis table shows the target after the move")
        check(True, "after a point move from the page the axis table shows 12.500, idle")
        check(console.state()["axes"][0]["command"] == 12.5, "the controller's axis 0 stands at 12.5")
        tools.wait_for("+document.getElementById('scope').dataset.points > 20", 10, "the scope draws")
        check(True, "the scope has drawn %s points" % tools.evaluate("document.getElementById('scope').dataset.points"))

        # An output switched with a click shows as on.
        tools.evaluate("document.getElementById('out-2').click()")
        tools.wait_for("document.getElementById('out-2').classList.contains('on')", 10, "output 2 switches on")
        check(eventually(lambda: console.state()["outputs"][2] == 1, 5), "output 2 is on in the controller")

        # Hold-to-run: the jog runs while the button is held and stops at its release.
        box = tools.evaluate("(() => { const r = document.getElementById('jog+1').getBoundingClientRect();"
                             " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        tools.call("Input.dispatchMouseEvent", type="mouseMoved", x=box[0], y=box[1])
        tools.call("Input.dispatchMouseEvent", type="mousePressed", x=box[0], y=box[1], button="left", clickCount=1)
        time.sleep(0.8)
        held = console.state()
        check(held["jogs"] == [{"axis": 1, "dir": "+"}] and held["axes"][1]["speed"] != 0,
              "a held jog button runs axis 1 (speed %s)" % held["axes"][1]["speed"])
        tools.call("Input.dispatchMouseEvent", type="mouseReleased", x=box[0], y=box[1], button="left", clickCount=1)
        check(eventually(lambda: console.state()["jogs"] == [], 5), "releasing the button ends the jog")

        # The path preview.
        tools.evaluate("document.querySelector('#path button').click()")
        tools.wait_for("(() => { const i = document.getElementById('preview-img');"
                       " return !!i && i.complete && i.naturalWidth > 0; })()", 10, "the path preview draws")
        check(True, "the path preview shows the rectangle")

        # A failed call shows its code and meaning: a second move while the first still runs.
        go = ("(() => { document.getElementById('move-value').value = '%s';"
              " document.getElementById('move-go').click(); })()")
        tools.evaluate("document.getElementById('move-axis').value = '3';"
                       "document.getElementById('move-mode').value = 'distance'")
        tools.evaluate(go % "1000")
        tools.wait_for("document.getElementById('state-3').textContent === 'moving'", 10, "axis 3 moves")
        tools.evaluate(go % "5")
        tools.wait_for("/pax_pmove_unit\\(0, 3, 5, 0\\) returned 4: the axis is not stopped/"
                       ".test(document.getElementById('messages').textContent)", 10,
                       "the failed move shows its code and meaning")
        check(True, "a failed call shows its result code and meaning in the page")
        tools.evaluate("document.getElementById('estop').click()")
        tools.wait_for("document.getElementById('state-3').textContent === 'idle'", 10,
                       "the emergency-stop button stops axis 3")
        check(True, "the emergency-stop button stops the moving axis")

        time.sleep(0.5)
        errors = tools.errors()
        check(not errors, "no console errors or exceptions (%s)" % errors)
        shot = tools.call("Page.captureScreenshot", format="png")
        path = os.path.join(os.path.abspath(args.out), "console_screenshot.png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        check(os.path.getsize(path) > 10000, "screenshot written to " + path)
    finally:
        if browser:
            browser.terminate()
            try:
                browser.wait(timeout=10)
            except subprocess.TimeoutExpired:
                browser.kill()
        shutil.rmtree(profile, ignore_errors=True)
        console.close()
        sim.close()


if __name__ == "__main__":
    main()
