"""A thin convenience layer over the generated declarations: one controller connection whose
calls raise PaxError instead of returning a non-zero result code."""

import ctypes
import time

from . import _api as api

# Codes without a named constant, and the one range the library composes.
_EXTRA_TEXTS = {0: "success"}
_EXCEPTION_BASE = 520
_VAR_VALUES = 254  # pax_read_var_ex fills at most this many values


def result_meaning(code):
    """What a result code means, as the headers document it."""
    if code in _EXTRA_TEXTS:
        return _EXTRA_TEXTS[code]
    if code in api.RESULT_TEXTS:
        return api.RESULT_TEXTS[code]
    if _EXCEPTION_BASE < code < _EXCEPTION_BASE + 256:
        return "Modbus exception reply with exception code %d" % (code - _EXCEPTION_BASE)
    return "the controller's result %d" % code


class PaxError(Exception):
    """A libpax call returned a non-zero result code."""

    def __init__(self, function, code):
        self.function = function
        self.code = code
        self.meaning = result_meaning(code)
        super().__init__("%s returned %d: %s" % (function, code, self.meaning))


def _check(function, *args):
    code = getattr(api, function)(*args)
    if code != 0:
        raise PaxError(function, code)


class Controller:
    """One connection to a controller (or the virtual controller).

    address: dotted IPv4 text, optionally with ":port", for TCP; a device path for serial
    (link=api.PAX_LINK_SERIAL with baud). Use it as a context manager to close it for sure.
    """

    def __init__(self, address, connect_no=0, link=api.PAX_LINK_TCP, baud=0):
        self.address = address
        self.connect_no = connect_no
        self.link = link
        self.baud = baud
        self.is_open = False

    def open(self):
        _check("pax_board_init", self.connect_no, self.link, self.address.encode(), self.baud)
        self.is_open = True
        return self

    def close(self):
        if self.is_open:
            self.is_open = False
            _check("pax_board_close", self.connect_no)

    def __enter__(self):
        return self.open()

    def __exit__(self, *exc):
        self.close()

    # Motion
    def set_profile(self, axis, min_vel, max_vel, t_acc, t_dec, stop_vel=0.0):
        _check("pax_set_profile_unit", self.connect_no, axis, min_vel, max_vel, t_acc, t_dec, stop_vel)

    def move(self, axis, distance, absolute=False):
        """Point move by distance (or to it when absolute); returns at once."""
        _check("pax_pmove_unit", self.connect_no, axis, distance, 1 if absolute else 0)

    def jog(self, axis, direction):
        """Velocity move at the profile's maximum speed; direction 1 positive, 0 negative."""
        _check("pax_vmove", self.connect_no, axis, direction)

    def stop(self, axis, immediate=False):
        _check("pax_stop", self.connect_no, axis, 1 if immediate else 0)

    def is_done(self, axis):
        state = ctypes.c_uint16()
        _check("pax_check_done_ex", self.connect_no, axis, ctypes.byref(state))
        return state.value == 1

    def wait_done(self, axis, timeout=30.0, poll=0.01):
        """Waits until the axis is idle; TimeoutError when it still moves after timeout s."""
        end = time.monotonic() + timeout
        while not self.is_done(axis):
            if time.monotonic() > end:
                raise TimeoutError("axis %d still moves after %g s" % (axis, timeout))
            time.sleep(poll)

    def position(self, axis):
        pos = ctypes.c_double()
        _check("pax_get_position_unit", self.connect_no, axis, ctypes.byref(pos))
        return pos.value

    def set_position(self, axis, pos):
        _check("pax_set_position_unit", self.connect_no, axis, pos)

    # IO
    def read_input(self, bit):
        state = ctypes.c_uint16()
        _check("pax_read_inbit_ex", self.connect_no, bit, ctypes.byref(state))
        return state.value

    def read_output(self, bit):
        state = ctypes.c_uint16()
        _check("pax_read_outbit_ex", self.connect_no, bit, ctypes.byref(state))
        return state.value

    def write_output(self, bit, on):
        _check("pax_write_outbit", self.connect_no, bit, 1 if on else 0)

    # Controller variables
    def read_var(self, name):
        """The variable's values as a list of floats (one for a scalar)."""
        values = (ctypes.c_double * _VAR_VALUES)()
        count = ctypes.c_uint32()
        _check("pax_read_var_ex", self.connect_no, name.encode(), values, ctypes.byref(count))
        return list(values[:count.value])

    def write_var(self, name, values):
        if isinstance(values, (int, float)):
            values = [values]
        arr = (ctypes.c_double * len(values))(*values)
        _check("pax_modify_var_ex", self.connect_no, name.encode(), arr, len(values))

    # Files
    def download_file(self, local_path, name_in_controller, filetype):
        _check("pax_download_file", self.connect_no, local_path.encode(), name_in_controller.encode(), filetype)

    def upload_file(self, local_path, name_in_controller, filetype):
        _check("pax_upload_file", self.connect_no, local_path.encode(), name_in_controller.encode(), filetype)

    # Trace
    @staticmethod
    def set_trace(mode):
        """0 failed calls (the default), 1 every call, 2 nothing."""
        _check("pax_set_debug_mode", mode)

    def call(self, function, *args):
        """Any exported call by name on this connection; raises PaxError unless it returns 0."""
        _check(function, self.connect_no, *args)
