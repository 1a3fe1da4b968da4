"""The console's HTTP rules without a browser, against the virtual controller: refused
requests get their status and send nothing to the controller (its request log shows only the
poll cycle's reads); jogs end with their event stream or when not renewed."""

import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_harness import Console, Sim, Stream, arguments, check  # noqa: E402

STOP_DECELERATE = 4  # the controller's decelerate-stop command


def poll_commands(sim, seconds):
    """The commands the poll cycle alone sends: watched until a whole further second adds none,
    so every slot of its rotation has come round however slowly the machine runs."""
    mark = sim.mark()
    time.sleep(seconds)
    seen = {command for _, _, command in sim.since(mark)}
    for _ in range(30):
        time.sleep(1.0)
        now = {command for _, _, command in sim.since(mark)}
        if now == seen:
            break
        seen = now
    return seen


def main():
    args = arguments()
    sim = Sim(args.paxsim)
    console = Console(args.paxctl, sim.port)
    try:
        card = console.state()["card"]
        axes, outputs = card["axis_count"], card["output_count"]
        polled = poll_commands(sim, 2.0)

        def refused(what, status, method, path, body=None, **kw):
            mark = sim.mark()
            got, reply = console.request(method, path, body, **kw)
            time.sleep(0.15)  # longer than a poll cycle: anything sent would be logged
            extra = {c for _, _, c in sim.since(mark)} - polled
            check(got == status and not extra,
                  "%s: %d (got %d %s), nothing sent (extra commands: %s)" % (what, status, got, reply, sorted(extra)))

        foreign = {"Origin": "http://evil.example"}
        refused("move from a foreign Origin", 403, "POST", "/api/move", {"axis": 0, "distance": 5}, headers=foreign)
        refused("stop from a foreign Origin", 403, "POST", "/api/stop", {}, headers=foreign)
        refused("Origin null", 403, "POST", "/api/out", {"bit": 0, "level": 1}, headers={"Origin": "null"})
        refused("Host by name (DNS rebinding)", 403, "POST", "/api/move", {"axis": 0, "distance": 5},
                headers={"Host": "rebind.example:%d" % console.port})
        refused("state read under another Host", 403, "GET", "/api/state",
                headers={"Host": "rebind.example:%d" % console.port})
        refused("Host with another port", 403, "GET", "/", headers={"Host": "127.0.0.1:1"})
        refused("form post instead of JSON", 415, "POST", "/api/move", raw=b"axis=0&distance=5",
                headers={"Content-Type": "application/x-www-form-urlencoded"})
        for kind in ("text/plain", "application/jsonx", None):
            # text/plain is what a cross-site page may send without asking first
            refused("JSON sent as %s" % kind, 415, "POST", "/api/move", {"axis": 0, "distance": 5},
                    headers={"Content-Type": kind})
        refused("GET cannot move", 404, "GET", "/api/move?axis=0&distance=5")
        refused("malformed JSON", 400, "POST", "/api/move", raw=b'{"axis": 0, "distance": ')
        refused("a JSON array, not an object", 400, "POST", "/api/move", raw=b"[0, 5]")
        for body in ({"axis": 0, "distance": "NaN"}, {"axis": 0, "position": None}):
            refused("non-number %s" % body, 400, "POST", "/api/move", body)
        for raw in (b'{"axis": 0, "distance": 1e999}', b'{"axis": 0, "distance": NaN}',
                    b'{"axis": 0, "distance": Infinity}', b'{"axis": 0, "distance": 2e9}'):
            refused("non-finite or out-of-range %s" % raw.decode(), 400, "POST", "/api/move", raw=raw)
        refused("move with both distance and position", 400, "POST", "/api/move",
                {"axis": 0, "distance": 1, "position": 2})
        for axis in (axes, 255, -1, 0.5, "0", None):
            refused("axis %r beyond the card record or not a number" % (axis,), 400, "POST", "/api/move",
                    {"axis": axis, "distance": 1})
        refused("jog of a missing axis", 400, "POST", "/api/jog", {"axis": axes, "dir": "+", "viewer": 1})
        refused("jog without an event stream", 400, "POST", "/api/jog", {"axis": 0, "dir": "+", "viewer": 1})
        refused("jog with a bad direction", 400, "POST", "/api/jog", {"axis": 0, "dir": "up", "viewer": 1})
        refused("output beyond the card record", 400, "POST", "/api/out", {"bit": outputs, "level": 1})
        refused("output level 2", 400, "POST", "/api/out", {"bit": 0, "level": 2})
        refused("10 MB body", 413, "POST", "/api/move", raw=b"{" + b" " * (10 * 1024 * 1024) + b"}")
        refused("preview reading a file", 400, "POST", "/api/path", {"shape": "bspline"})
        refused("preview with a huge count", 400, "POST", "/api/path",
                {"shape": "rect", "mark": [10, 0], "target": [10, 4], "count": 10 ** 6})

        # The positive case, so the checks above could see a command had one been sent.
        mark = sim.mark()
        status, reply = console.post("/api/move", {"axis": 0, "position": 3.5})
        time.sleep(0.15)
        sent = {c for _, _, c in sim.since(mark)} - polled
        check(status == 200 and reply["code"] == 0 and sent, "a valid move answers code 0 and sends %s" % sorted(sent))
        status, reply = console.post("/api/move", {"axis": 0, "distance": 1})
        check(status == 200 and reply["code"] in (0, 4) and reply["meaning"] and reply["call"].startswith("pax_pmove_unit"),
              "a move answers with the call, its code and meaning: %s" % reply)
        status, reply = console.post("/api/path", {"shape": "spiral", "target": [10, 0], "circle": 2})
        check(status == 200 and "<svg" in reply.get("svg", ""),
              "the preview draws the path as SVG")

        # A dropped event stream stops the jog it started, while its page still renews it.
        stream = Stream(console)
        status, reply = console.post("/api/jog", {"axis": 1, "dir": "+", "viewer": stream.viewer})
        check(status == 200 and reply["code"] == 0, "jog started for the stream's viewer: %s" % reply)
        renewing = threading.Event()
        renewing.set()

        def renew():
            while renewing.is_set():
                console.post("/api/jog", {"axis": 1, "dir": "+", "viewer": stream.viewer})
                time.sleep(0.04)

        renewer = threading.Thread(target=renew)
        renewer.start()
        time.sleep(0.5)
        check(console.state()["jogs"] == [{"axis": 1, "dir": "+"}], "the jog runs while renewed")
        mark = sim.mark()
        dropped = time.monotonic()
        stream.close()
        time.sleep(0.5)
        renewing.clear()
        renewer.join()
        stops = [t for t, _, c in sim.since(mark) if c == STOP_DECELERATE]
        check(stops and stops[0] - dropped <= 0.2,
              "a dropped event stream stops its jog within 200 ms (after %s ms)" %
              (round((stops[0] - dropped) * 1000) if stops else None))
        check(console.state()["jogs"] == [], "no jog left after the stream dropped")
        time.sleep(1.0)
        state = console.state()
        check(state["axes"][1]["speed"] == 0, "axis 1 has come to rest")

        # A jog that is not renewed (the page hung, the network went) ends within 200 ms.
        stream = Stream(console)
        mark = sim.mark()
        status, reply = console.post("/api/jog", {"axis": 2, "dir": "-", "viewer": stream.viewer})
        started = time.monotonic()
        time.sleep(0.5)
        stops = [t for t, _, c in sim.since(mark) if c == STOP_DECELERATE]
        check(status == 200 and stops and stops[0] - started <= 0.2,
              "an unrenewed jog stops within 200 ms (after %s ms)" %
              (round((stops[0] - started) * 1000) if stops else None))
        # Two viewers: the second cannot take over the first one's press.
        other = Stream(console)
        console.post("/api/jog", {"axis": 3, "dir": "+", "viewer": stream.viewer})
        status, reply = console.post("/api/jog", {"axis": 3, "dir": "+", "viewer": other.viewer})
        check(status == 409, "a jog held by one viewer is not renewed by another (%d)" % status)
        status, reply = console.post("/api/jog/stop", {"axis": 3})
        check(status == 200 and reply["code"] == 0, "any viewer may stop a jog")

        # Emergency stop: the immediate stop of every axis.
        for axis in range(axes):
            console.post("/api/move", {"axis": axis, "distance": 1000})
        mark = sim.mark()
        status, reply = console.post("/api/stop", {})
        time.sleep(0.3)
        check(status == 200 and reply["code"] == 0 and "pax_emg_stop" in reply["call"],
              "emergency stop answers %s" % reply)
        check(5 in {c for _, _, c in sim.since(mark)}, "the emergency stop sends the immediate stop (command 5)")
        time.sleep(0.5)
        check(all(a["speed"] == 0 for a in console.state()["axes"]), "every axis is at rest after it")
        stream.close()
        other.close()
    finally:
        console.close()

    # With a slow poll cycle the lease still ends a jog on time.
    console = Console(args.paxctl, sim.port, "--ms", "1000")
    try:
        stream = Stream(console)
        mark = sim.mark()
        status, reply = console.post("/api/jog", {"axis": 0, "dir": "+", "viewer": stream.viewer})
        started = time.monotonic()
        time.sleep(0.5)
        stops = [t for t, _, c in sim.since(mark) if c == STOP_DECELERATE]
        check(status == 200 and reply["code"] == 0 and stops and stops[0] - started <= 0.2,
              "with a 1 s poll cycle an unrenewed jog stops within 200 ms (after %s ms)" %
              (round((stops[0] - started) * 1000) if stops else None))
        stream.close()
    finally:
        console.close()

    # Another address than 127.0.0.1 needs a token; one is made and printed when none is given.
    console = Console(args.paxctl, sim.port, listen_host="127.0.0.2")
    try:
        check(console.token is not None and len(console.token) == 32, "a token is made for 127.0.0.2")
        token = console.token
        # This console's own start-up reads may still be arriving on a loaded machine: the
        # commands it sends before any request are watched until they settle.
        console.state()
        allowed = polled | poll_commands(sim, 0.5)
        console.token = None
        mark = sim.mark()
        status, _ = console.post("/api/out", {"bit": 0, "level": 1})
        check(status == 401, "a command without the token: 401 (%d)" % status)
        status, _ = console.post("/api/out", {"bit": 0, "level": 1}, headers={"X-Pax-Token": token[:-1] + "x"})
        check(status == 401, "a command with a wrong token: 401 (%d)" % status)
        status, _ = console.request("GET", "/api/state", headers={"Host": "localhost:%d" % console.port})
        check(status == 403, "localhost is not this console's name on 127.0.0.2 (%d)" % status)
        time.sleep(0.15)
        extra = {c for _, _, c in sim.since(mark)} - allowed
        check(not extra, "nothing sent without the token (extra commands: %s)" % sorted(extra))
        console.token = token
        status, reply = console.post("/api/out", {"bit": 0, "level": 1})
        check(status == 200 and reply["code"] == 0, "a command with the token is made: %s" % reply)
        time.sleep(0.3)
        outputs = None
        for _ in range(40):
            outputs = console.state()["outputs"]
            if outputs[0] == 1:
                break
            time.sleep(0.05)
        check(outputs[0] == 1, "the output reads back on")
    finally:
        console.close()
        sim.close()
    print("all console HTTP checks passed")


if __name__ == "__main__":
    main()
