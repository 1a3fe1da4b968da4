#!/usr/bin/env python3
"""Jogs an axis, drives outputs and reads inputs, and saves the controller's parameters to
a parameter file and loads them back.

Usage: jog_io_params.py ADDRESS   (for example 127.0.0.1:5020 for paxsim)
With paxsim, the controller variable SIM_IN<n> stands for the wiring on input n.
"""

import os
import sys
import tempfile
import time

import pax


def jog(ctl, axis):
    ctl.set_position(axis, 0.0)
    ctl.set_profile(axis, 0.0, 50.0, 0.05, 0.05)
    ctl.jog(axis, 1)
    time.sleep(0.3)
    ctl.stop(axis)
    ctl.wait_done(axis, timeout=10)
    pos = ctl.position(axis)
    print("jogged axis %d to %.3f" % (axis, pos))
    return pos > 0.0


def io(ctl):
    pattern = [1, 0, 1, 1]
    for bit, level in enumerate(pattern):
        ctl.write_output(bit, level)
    readback = [ctl.read_output(bit) for bit in range(len(pattern))]
    print("outputs 0-3:", readback)
    ctl.write_var("SIM_IN2", 1)
    level = ctl.read_input(2)
    print("input 2:", level)
    return readback == pattern and level == 1


def parameter_file(ctl):
    if not hasattr(pax.api, "pax_upload_parafile"):
        print("parameter files: this library has no pax_upload_parafile")
        return True
    # Homing of every axis (positive direction, mode 2, latch source 0) is part of the file;
    # the number of axes is in the card record board start-up filled.
    for axis in range(pax.api.RVPaxDll_m_CardHandle[ctl.connect_no].axis_count):
        ctl.call("pax_set_homemode", axis, 1, 0.0, 2, 0)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "axes.ini")
        ctl.call("pax_upload_parafile", path.encode())
        with open(path, encoding="latin-1") as f:
            text = f.read()
        print("parameter file: %d sections" % text.count("\n["))
        ctl.call("pax_download_parafile", path.encode())
        return "[ParaAxis0]" in text and "FileValid" in text


def main():
    address = sys.argv[1] if len(sys.argv) > 1 else "127.0.0.1:5020"
    try:
        with pax.Controller(address) as ctl:
            ok = jog(ctl, 0) and io(ctl) and parameter_file(ctl)
    except pax.PaxError as e:
        print(e, file=sys.stderr)
        return 1
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
