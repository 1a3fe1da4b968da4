"""Controller against the virtual controller whose address is the last argument: moves end
where they should, IO and variables round-trip, failures raise with their code, and the
trace modes print what they promise."""

import os
import subprocess
import sys
import unittest

import pax

ADDRESS = None


class AgainstSim(unittest.TestCase):
    def setUp(self):
        pax.Controller.set_trace(2)
        self.ctl = pax.Controller(ADDRESS).open()

    def tearDown(self):
        self.ctl.close()

    def test_point_moves_end_on_target(self):
        c = self.ctl
        c.set_profile(0, 0.0, 200.0, 0.05, 0.05)
        c.set_position(0, 0.0)
        c.move(0, 12.5)
        c.wait_done(0, timeout=10)
        self.assertAlmostEqual(c.position(0), 12.5, places=3)
        c.move(0, -2.5, absolute=True)
        c.wait_done(0, timeout=10)
        self.assertAlmostEqual(c.position(0), -2.5, places=3)

    def test_jog_runs_until_stopped(self):
        c = self.ctl
        c.set_position(1, 0.0)
        c.jog(1, 1)
        self.assertFalse(c.is_done(1))
        c.stop(1, immediate=True)
        c.wait_done(1, timeout=10)
        self.assertTrue(c.is_done(1))

    def test_io_and_variables(self):
        c = self.ctl
        for level in (1, 0):
            c.write_output(3, level)
            self.assertEqual(c.read_output(3), level)
            c.write_var("SIM_IN5", level)
            self.assertEqual(c.read_input(5), level)
        c.write_var("SIM_IN5", [0])
        self.assertEqual(c.read_var("SIM_IN5"), [0.0])

    def test_failures_raise_with_code(self):
        with self.assertRaises(pax.PaxError) as caught:
            self.ctl.call("pax_pmove_unit", 0, 1.0, 7)  # posi_mode above 1
        self.assertEqual(caught.exception.code, 2)
        # The connection number is in use: 11, and the open connection stays usable.
        with self.assertRaises(pax.PaxError) as caught:
            pax.Controller(ADDRESS).open()
        self.assertEqual(caught.exception.code, 11)
        self.ctl.position(0)

    def test_trace_modes(self):
        # Trace lines go to the process's standard output, so look at a child's.
        script = ("import pax, sys; pax.Controller.set_trace(int(sys.argv[1])); c = pax.Controller(sys.argv[2], 1);"
                  "c.open(); c.position(0); c.close()")
        every = subprocess.run([sys.executable, "-c", script, "1", ADDRESS], capture_output=True, text=True, check=True)
        self.assertIn("pax_board_init:ConnectNo:1,type:2, pconnectstring:" + ADDRESS, every.stdout)
        quiet = subprocess.run([sys.executable, "-c", script, "2", ADDRESS], capture_output=True, text=True, check=True)
        self.assertEqual(quiet.stdout, "")


if __name__ == "__main__":
    ADDRESS = sys.argv.pop()
    unittest.main()
