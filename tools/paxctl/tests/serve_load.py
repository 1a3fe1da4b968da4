"""Load: 20 event streams for a minute against the virtual controller with 8 axes. Each keeps
the update rate of the poll cycle, and the controller serves as many requests per second as
with one stream: the cycle is shared, not run per viewer."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_harness import Console, Sim, Stream, arguments, check  # noqa: E402


def watch(sim, console, viewers, seconds):
    """Exchanges per second the controller served and the slowest stream's updates per second."""
    streams = [Stream(console) for _ in range(viewers)]
    time.sleep(0.5)  # all streams running before counting
    before = [s.updates for s in streams]
    cycles_before = console.state()["cycles"]
    mark = sim.mark()
    start = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    exchanges = len(sim.since(mark))
    cycles = console.state()["cycles"] - cycles_before
    slowest = min(s.updates - b for s, b in zip(streams, before)) / elapsed
    for s in streams:
        s.close()
    time.sleep(0.3)
    return exchanges / elapsed, slowest, exchanges / max(cycles, 1)


def main():
    args = arguments({"seconds": 60.0})
    sim = Sim(args.paxsim, "--model", "1544")
    console = Console(args.paxctl, sim.port)
    try:
        check(console.state()["card"]["axis_count"] == 8, "the controller has 8 axes")
        one, one_rate, one_per_cycle = watch(sim, console, 1, 5.0)
        print("1 viewer:   %.1f exchanges/s, %.1f updates/s, %.2f exchanges per cycle" % (one, one_rate, one_per_cycle))
        many, many_rate, many_per_cycle = watch(sim, console, 20, args.seconds)
        print("20 viewers: %.1f exchanges/s, slowest stream %.1f updates/s, %.2f exchanges per cycle"
              % (many, many_rate, many_per_cycle))
        # What a slow machine changes is how many cycles run, not who gets them: every stream
        # must receive every cycle's update, and a cycle must cost what it costs one viewer.
        cycles = many / many_per_cycle if many_per_cycle else 0.0
        check(many_rate >= 0.9 * cycles, "every stream gets every cycle's update (slowest %.1f of %.1f cycles/s)"
              % (many_rate, cycles))
        check(many_per_cycle <= one_per_cycle * 1.1,
              "20 viewers cost each cycle what 1 does (%.2f vs %.2f exchanges per cycle)" % (many_per_cycle, one_per_cycle))
        check(console.state()["viewers"] == 0, "every stream closed is forgotten")
    finally:
        console.close()
        sim.close()


if __name__ == "__main__":
    main()
