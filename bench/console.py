"""bench_console: what `paxctl serve` costs the controller while 1 and 20 viewers watch the
8 axes of the virtual controller at 20 updates a second. Counts the requests the virtual
controller logs and prints exchanges per second, per update cycle, and the slowest viewer's
update rate.

usage: console.py --paxsim PAXSIM --paxctl PAXCTL [--seconds S]"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "paxctl", "tests"))
from console_harness import Console, Sim, Stream, arguments  # noqa: E402


def main():
    args = arguments({"seconds": 10.0})
    sim = Sim(args.paxsim, "--model", "1544")
    console = Console(args.paxctl, sim.port, "--ms", "50")
    try:
        axes = console.state()["card"]["axis_count"]
        print("console on %d axes, poll period 50 ms, %.0f s per figure" % (axes, args.seconds))
        print("%8s %14s %16s %18s" % ("viewers", "exchanges/s", "exchanges/cycle", "updates/s (min)"))
        for viewers in (1, 20):
            streams = [Stream(console) for _ in range(viewers)]
            time.sleep(0.5)
            before = [s.updates for s in streams]
            cycles = console.state()["cycles"]
            mark = sim.mark()
            start = time.monotonic()
            time.sleep(args.seconds)
            elapsed = time.monotonic() - start
            exchanges = len(sim.since(mark))
            cycles = console.state()["cycles"] - cycles
            slowest = min(s.updates - b for s, b in zip(streams, before)) / elapsed
            print("%8d %14.1f %16.2f %18.1f" % (viewers, exchanges / elapsed, exchanges / max(cycles, 1), slowest))
            for s in streams:
                s.close()
            time.sleep(0.3)
    finally:
        console.close()
        sim.close()


if __name__ == "__main__":
    main()
