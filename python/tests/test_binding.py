"""The generated binding against the shared object: it declares exactly the names the library
exports, its records have the C layout, and calls that need no controller pass their
arguments and results with the right types."""

import argparse
import ctypes
import os
import subprocess
import sys
import tempfile
import unittest

import pax
from pax import api

ARGS = None


def dynamic_symbols(library):
    """Defined dynamic symbols of the shared object: name -> nm type letter."""
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    symbols = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            symbols[parts[2]] = parts[1]
    return symbols


def records():
    return {n: t for n, t in vars(api).items()
            if isinstance(t, type) and issubclass(t, ctypes.Structure) and hasattr(t, "_fields_")}


class Names(unittest.TestCase):
    def test_declares_exactly_the_exported_names(self):
        symbols = dynamic_symbols(ARGS.library)
        plain = {n for n in symbols if not n.startswith("_")}
        self.assertGreater(len(plain), 100)
        declared = set(api.EXPORTS)
        self.assertEqual(sorted(plain - declared), [], "exported but not in the binding")
        self.assertEqual(sorted(declared - plain), [], "in the binding but not exported")

    def test_functions_are_typed_and_data_are_values(self):
        for name, kind in dynamic_symbols(ARGS.library).items():
            if name.startswith("_"):
                continue
            obj = getattr(api, name)
            if kind in "Tt":
                self.assertIsInstance(obj, ctypes._CFuncPtr, name)
                self.assertIsNotNone(obj.argtypes, name)
            else:
                self.assertNotIsInstance(obj, ctypes._CFuncPtr, name)


class Layout(unittest.TestCase):
    def c_report(self, body):
        """Output of a C program including pax/pax.h whose main runs body."""
        with tempfile.TemporaryDirectory() as tmp:
            src, exe = os.path.join(tmp, "layout.c"), os.path.join(tmp, "layout")
            with open(src, "w") as f:
                f.write("#include <stddef.h>\n#include <stdio.h>\n#include \"pax/pax.h\"\n"
                        "int main(void) {\n%s\nreturn 0;\n}\n" % body)
            subprocess.run([ARGS.cc, "-std=c11", "-I", ARGS.include, src, "-o", exe, ARGS.library], check=True)
            return subprocess.run([exe], check=True, capture_output=True, text=True).stdout.split()

    def test_records_match_the_c_layout(self):
        lines, want = [], []
        for name, rec in sorted(records().items()):
            lines.append('printf("%%zu\\n", sizeof(%s));' % name)
            want.append(ctypes.sizeof(rec))
            for field in rec._fields_:
                lines.append('printf("%%zu\\n", offsetof(%s, %s));' % (name, field[0]))
                want.append(getattr(rec, field[0]).offset)
        self.assertGreater(len(records()), 3)
        self.assertEqual([int(x) for x in self.c_report("\n".join(lines))], want)

    def test_data_have_the_c_size(self):
        lines, want = [], []
        for name in api.EXPORTS:
            obj = getattr(api, name)
            if isinstance(obj, ctypes._CFuncPtr) or isinstance(obj, ctypes._Pointer):
                continue
            lines.append('printf("%%zu\\n", sizeof(%s));' % name)
            want.append(ctypes.sizeof(obj))
        self.assertTrue(want)
        self.assertEqual([int(x) for x in self.c_report("\n".join(lines))], want)


class Calls(unittest.TestCase):
    def test_outputs_through_typed_pointers(self):
        version = ctypes.c_uint64()
        self.assertEqual(api.pax_get_card_lib_version(ctypes.byref(version)), 0)
        self.assertEqual(version.value, 20221117)

    def test_result_codes_come_back_as_they_are(self):
        # A refused address and a connection that is not open: the documented codes, no raise.
        self.assertEqual(api.pax_board_init(3, api.PAX_LINK_TCP, b"not an address", 0), 2)
        self.assertEqual(api.pax_board_close(300), 9)
        state = ctypes.c_uint16(7)
        self.assertEqual(api.pax_check_done_ex(300, 0, ctypes.byref(state)), 9)

    def test_text_in_and_out_and_a_variadic_call(self):
        err, line = ctypes.c_int(), ctypes.c_int()
        ini = api.ini_parse(b"[axis]\nspeed = 12\n", ctypes.byref(err), ctypes.byref(line))
        self.assertTrue(ini, "ini_parse gave NULL")
        try:
            self.assertEqual(api.ini_get(ini, b"axis", b"speed", b"none"), b"12")
            self.assertEqual(api.ini_putf(ini, b"axis", b"accel", b"%d.%s", ctypes.c_int(5), b"25"), 1)
            self.assertEqual(api.ini_get(ini, b"axis", b"accel", None), b"5.25")
        finally:
            api.ini_free(ini)

    def test_error_carries_code_and_meaning(self):
        ctl = pax.Controller("not an address", connect_no=4)
        with self.assertRaises(pax.PaxError) as caught:
            ctl.open()
        self.assertEqual(caught.exception.code, 2)
        self.assertEqual(caught.exception.function, "pax_board_init")
        self.assertIn("bad argument", str(caught.exception))
        self.assertEqual(pax.result_meaning(523), "Modbus exception reply with exception code 3")


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--library", required=True)
    ap.add_argument("--cc", required=True)
    ap.add_argument("--include", required=True)
    ARGS, rest = ap.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
