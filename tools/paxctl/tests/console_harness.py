"""Helpers of the console tests: a virtual controller that logs every request it serves,
`paxctl serve` against it, raw HTTP requests (any Host, Origin or body) and event streams."""

import argparse
import json
import os
import re
import socket
import subprocess
import sys
import threading
import time

LOG_LINE = re.compile(r"client (\d+): command (\d+),")


def arguments(extra=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("--paxsim", required=True)
    parser.add_argument("--paxctl", required=True)
    parser.add_argument("--out", default=".")
    for name, default in (extra or {}).items():
        parser.add_argument("--" + name, default=default, type=type(default))
    return parser.parse_args()


class Sim:
    """paxsim --verbose; every request line is kept with the time it arrived."""

    def __init__(self, paxsim, *args):
        self.proc = subprocess.Popen([paxsim, "--listen", "127.0.0.1:0", "--verbose", *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = self.proc.stdout.readline()
        match = re.search(r":(\d+)", first)
        if not match:
            raise RuntimeError("paxsim did not say where it listens: " + first)
        self.port = int(match.group(1))
        self.lines = []  # (time, client, command)
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stderr:
            match = LOG_LINE.search(line)
            if match:
                with self.lock:
                    self.lines.append((time.monotonic(), int(match.group(1)), int(match.group(2))))

    def mark(self):
        with self.lock:
            return len(self.lines)

    def since(self, mark):
        with self.lock:
            return list(self.lines[mark:])

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class Console:
    """paxctl serve on a free port of listen_host; its first line gives the address."""

    def __init__(self, paxctl, sim_port, *args, listen_host="127.0.0.1"):
        self.proc = subprocess.Popen([paxctl, "--connect", "127.0.0.1:%d" % sim_port, "serve",
                                      "--listen", listen_host + ":0", *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.banner = []
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("paxctl serve ended: " + "".join(self.banner))
            self.banner.append(line)
            match = re.search(r"on http://([\d.]+):(\d+)/(#token=(\w+))?", line)
            if match:
                self.host, self.port = match.group(1), int(match.group(2))
                self.token = match.group(4)
                break
        else:
            raise RuntimeError("paxctl serve did not start")
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        for line in self.proc.stdout:
            self.banner.append(line)

    @property
    def origin(self):
        return "http://%s:%d" % (self.host, self.port)

    def request(self, method, path, body=None, headers=None, raw=None):
        """One request on a new connection; (status, parsed JSON or text)."""
        data = raw if raw is not None else (json.dumps(body).encode() if body is not None else b"")
        head = {"Host": "%s:%d" % (self.host, self.port), "Connection": "close"}
        if method == "POST":
            head["Content-Type"] = "application/json"
            if self.token:
                head["X-Pax-Token"] = self.token
        head.update(headers or {})
        head = {k: v for k, v in head.items() if v is not None}
        head["Content-Length"] = str(len(data))
        text = "%s %s HTTP/1.1\r\n" % (method, path) + "".join("%s: %s\r\n" % kv for kv in head.items()) + "\r\n"
        with socket.create_connection((self.host, self.port), timeout=10) as s:
            s.sendall(text.encode())
            try:
                s.sendall(data)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the server answered before taking the whole body
            reply = b""
            try:
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    reply += chunk
            except ConnectionResetError:
                pass
        head_text, _, body_bytes = reply.partition(b"\r\n\r\n")
        status = int(head_text.split(b" ", 2)[1]) if head_text else 0
        try:
            return status, json.loads(body_bytes)
        except ValueError:
            return status, body_bytes.decode(errors="replace")

    def post(self, path, body, **kw):
        return self.request("POST", path, body, **kw)

    def state(self):
        status, body = self.request("GET", "/api/state")
        assert status == 200, (status, body)
        return body

    def close(self):
        """Ends the console as Ctrl-C would; it must end cleanly (sanitizer reports fail it)."""
        self.proc.terminate()
        status = self.proc.wait(timeout=15)
        time.sleep(0.1)  # the last lines of its output
        if status != 0:
            fail("paxctl serve ended with status %d:\n%s" % (status, "".join(self.banner)))


class Stream:
    """One event stream read on its own thread: its viewer id and the snapshots as they come."""

    def __init__(self, console):
        self.sock = socket.create_connection((console.host, console.port), timeout=10)
        self.sock.sendall(("GET /events HTTP/1.1\r\nHost: %s:%d\r\nAccept: text/event-stream\r\n\r\n"
                           % (console.host, console.port)).encode())
        self.viewer = None
        self.updates = 0
        self.last = None
        self.ready = threading.Event()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        if not self.ready.wait(10):
            raise RuntimeError("no hello on the event stream")

    def _read(self):
        buffer = b""
        try:
            while True:
                chunk = self.sock.recv(65536)
                if not chunk:
                    return
                buffer += chunk
                while b"\n\n" in buffer:
                    event, buffer = buffer.split(b"\n\n", 1)
                    for line in event.split(b"\n"):
                        if b'"viewer":' in line and line.startswith(b"data: "):
                            self.viewer = json.loads(line[6:])["viewer"]
                            self.ready.set()
                        elif line.startswith(b"data: {\"axes\""):
                            self.updates += 1
                            self.last = line
        except OSError:
            return

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)
    print("ok   " + message)
