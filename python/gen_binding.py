#!/usr/bin/env python3
"""Writes the ctypes binding of libpax from its public headers.

The headers are run through the C preprocessor as the library itself sees them, so that
PAX_API marks what the shared object exports; every marked function and datum becomes a
module attribute with its exact argument and result types. A construct the generator does
not understand stops it with an error instead of being left out.

Usage: gen_binding.py --cc CC --include DIR --out FILE
"""

import argparse
import keyword
import os
import re
import subprocess
import sys

VISIBLE = "visibility"

# C base types by their specifier words (sorted), and the standard typedef names.
BASE_TYPES = {
    "void": None,
    "char": "ctypes.c_char",
    "char signed": "ctypes.c_byte",
    "char unsigned": "ctypes.c_ubyte",
    "short": "ctypes.c_short",
    "int short": "ctypes.c_short",
    "short unsigned": "ctypes.c_ushort",
    "int short unsigned": "ctypes.c_ushort",
    "int": "ctypes.c_int",
    "signed": "ctypes.c_int",
    "int signed": "ctypes.c_int",
    "unsigned": "ctypes.c_uint",
    "int unsigned": "ctypes.c_uint",
    "long": "ctypes.c_long",
    "int long": "ctypes.c_long",
    "long unsigned": "ctypes.c_ulong",
    "int long unsigned": "ctypes.c_ulong",
    "long long": "ctypes.c_longlong",
    "int long long": "ctypes.c_longlong",
    "long long unsigned": "ctypes.c_ulonglong",
    "int long long unsigned": "ctypes.c_ulonglong",
    "float": "ctypes.c_float",
    "double": "ctypes.c_double",
    "_Bool": "ctypes.c_bool",
    "int8_t": "ctypes.c_int8",
    "uint8_t": "ctypes.c_uint8",
    "int16_t": "ctypes.c_int16",
    "uint16_t": "ctypes.c_uint16",
    "int32_t": "ctypes.c_int32",
    "uint32_t": "ctypes.c_uint32",
    "int64_t": "ctypes.c_int64",
    "uint64_t": "ctypes.c_uint64",
    "size_t": "ctypes.c_size_t",
    "ssize_t": "ctypes.c_ssize_t",
}
SPECIFIER_WORDS = {"void", "char", "short", "int", "long", "float", "double", "signed", "unsigned", "_Bool"}
QUALIFIERS = {"const", "volatile", "restrict", "__restrict", "__restrict__", "extern", "static", "inline",
              "__inline", "__inline__", "__extension__"}

TOKEN = re.compile(r"""\s*(?:(0[xX][0-9a-fA-F]+[uUlL]*|\d+[uUlL]*)|([A-Za-z_]\w*)|("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*')|"""
                   r"""(\.\.\.|<<|>>|[(){}\[\];,*=<>+\-|&~^/%!?:.]))""")


class GenError(Exception):
    pass


def pax_text(cc, include_dir):
    """The preprocessed text of pax/pax.h, only the lines that come from the pax headers."""
    header = os.path.join(include_dir, "pax", "pax.h")
    out = subprocess.run([cc, "-E", "-x", "c", "-std=c11", "-DPAX_BUILDING_LIBRARY", "-I", include_dir, header],
                         check=True, capture_output=True, text=True).stdout
    pax_dir = os.path.realpath(os.path.join(include_dir, "pax"))
    keep, mine = [], False
    for line in out.splitlines():
        m = re.match(r'#\s*\d+\s+"([^"]*)"', line)
        if m:
            mine = os.path.dirname(os.path.realpath(m.group(1))) == pax_dir
            continue
        if mine and not line.startswith("#"):
            keep.append(line)
    return "\n".join(keep)


def tokenize(text):
    tokens, pos = [], 0
    text = text.rstrip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise GenError("cannot read the headers near: " + text[pos:pos + 60])
        tokens.append(m.group(1) or m.group(2) or m.group(3) or m.group(4))
        pos = m.end()
    return tokens


def statements(tokens):
    """Top-level declarations (split at ';' outside braces), each with its exported flag."""
    out, cur, depth, i = [], [], 0, 0
    while i < len(tokens):
        t = tokens[i]
        if t in ("__attribute__", "__asm__", "__asm"):
            # Skip the attribute's parenthesised group; note whether it exports.
            j, level = i + 1, 0
            while j < len(tokens):
                level += tokens[j] == "("
                level -= tokens[j] == ")"
                j += 1
                if level == 0:
                    break
            if VISIBLE in tokens[i:j] and '"default"' in tokens[i:j]:
                cur.append("@export")
            i = j
            continue
        depth += (t == "{") - (t == "}")
        if t == ";" and depth == 0:
            if cur:
                out.append(cur)
            cur = []
        else:
            cur.append(t)
        i += 1
    if cur:
        raise GenError("unterminated declaration: " + " ".join(cur[:20]))
    return out


class Parser:
    """Declarations of one statement: specifiers, then declarators."""

    def __init__(self, toks, typedefs, structs, constants):
        self.t = toks
        self.i = 0
        self.typedefs = typedefs
        self.structs = structs
        self.constants = constants
        self.defined = []  # struct tags whose bodies this statement holds, in order

    def peek(self, k=0):
        return self.t[self.i + k] if self.i + k < len(self.t) else None

    def take(self, want=None):
        tok = self.peek()
        if tok is None or (want is not None and tok != want):
            raise GenError("expected %r, found %r in: %s" % (want, tok, " ".join(self.t)))
        self.i += 1
        return tok

    def specifiers(self):
        """Base type of the specifiers: ('base', ctypes-expression-or-None, is_char, const)."""
        words, const, named = [], False, None
        while True:
            tok = self.peek()
            if tok in QUALIFIERS:
                const |= tok == "const"
                self.i += 1
            elif tok in SPECIFIER_WORDS:
                words.append(tok)
                self.i += 1
            elif tok in ("struct", "union"):
                self.i += 1
                tag = self.take()
                if self.peek() == "{":
                    self.struct_body(tag, tok)
                self.structs.setdefault(tag, None)
                named = ("struct", tag)
            elif tok == "enum":
                self.i += 1
                if self.peek() != "{":
                    self.take()
                if self.peek() == "{":
                    self.enum_body()
                named = ("enum", None)
            elif tok is not None and not words and named is None and (tok in self.typedefs or tok in BASE_TYPES):
                named = ("name", tok)
                self.i += 1
            else:
                break
        if named and words:
            raise GenError("mixed type specifiers in: " + " ".join(self.t))
        if named:
            kind, name = named
            if kind == "struct":
                return ("base", "S:" + name, False, const)
            if kind == "enum":
                return ("base", "ctypes.c_int", False, const)
            if name in BASE_TYPES:
                return ("base", BASE_TYPES[name], False, const)
            return ("base", "T:" + name, False, const)
        key = " ".join(sorted(words))
        if key not in BASE_TYPES:
            raise GenError("unknown type %r in: %s" % (key, " ".join(self.t)))
        return ("base", BASE_TYPES[key], key == "char", const)

    def struct_body(self, tag, kind):
        if kind == "union":
            raise GenError("unions are not bound: " + tag)
        self.take("{")
        fields = []
        while self.peek() != "}":
            base = self.specifiers()
            while True:
                name, typ = self.declarator(base)
                fields.append((name, typ))
                if self.peek() == ",":
                    self.i += 1
                    continue
                break
            self.take(";")
        self.take("}")
        self.structs[tag] = fields
        self.defined.append(tag)

    def enum_body(self):
        self.take("{")
        value = 0
        while self.peek() != "}":
            name = self.take()
            if self.peek() == "=":
                self.i += 1
                expr = []
                while self.peek() not in (",", "}"):
                    expr.append(self.take())
                value = evaluate(expr, self.constants)
            self.constants[name] = value
            value += 1
            if self.peek() == ",":
                self.i += 1
        self.take("}")

    def declarator(self, base):
        """Name and type of one declarator applied to base."""
        ptrs = []
        while self.peek() == "*":
            self.i += 1
            const = False
            while self.peek() in QUALIFIERS:
                const |= self.take() == "const"
            ptrs.append(const)
        inner, name = None, None
        if self.peek() == "(" and self.peek(1) in ("*", "("):
            self.i += 1
            start = self.i
            depth = 1
            while depth:
                depth += (self.peek() == "(") - (self.peek() == ")")
                self.i += 1
            inner = self.t[start:self.i - 1]
        elif self.peek() is not None and re.match(r"[A-Za-z_]\w*$", self.peek()):
            name = self.take()
        suffixes = []
        while self.peek() in ("[", "("):
            if self.take() == "[":
                dim = []
                while self.peek() != "]":
                    dim.append(self.take())
                self.take("]")
                suffixes.append(("array", evaluate(dim, self.constants) if dim else None))
            else:
                suffixes.append(("func",) + self.params())
        typ = base
        for const in ptrs:
            typ = ("ptr", typ, const)
        for s in reversed(suffixes):
            typ = ("array", s[1], typ) if s[0] == "array" else ("func", typ, s[1], s[2])
        if inner is not None:
            sub = Parser(inner, self.typedefs, self.structs, self.constants)
            name, typ = sub.declarator(typ)
        return name, typ

    def params(self):
        args, variadic = [], False
        if self.peek() == "void" and self.peek(1) == ")":
            self.i += 1
        while self.peek() != ")":
            if self.peek() == "...":
                self.i += 1
                variadic = True
                continue
            base = self.specifiers()
            _, typ = self.declarator(base)
            if typ[0] == "array":
                typ = ("ptr", typ[2], False)
            elif typ[0] == "func":
                typ = ("ptr", typ, False)
            args.append(typ)
            if self.peek() == ",":
                self.i += 1
        self.take(")")
        return args, variadic


def evaluate(tokens, constants):
    """Value of an integer constant expression of literals and known constants."""
    text = []
    for tok in tokens:
        if re.match(r"\d|0[xX]", tok):
            text.append(str(int(tok.rstrip("uUlL"), 0)))
        elif tok in constants:
            text.append(str(constants[tok]))
        elif tok in "()+-*/%<>|&~^" or tok in ("<<", ">>"):
            text.append("//" if tok == "/" else tok)
        else:
            raise GenError("cannot evaluate: " + " ".join(tokens))
    return int(eval("".join(text), {"__builtins__": {}}))  # digits and operators only


def ctype(typ, role):
    """ctypes expression of a type. role: 'arg', 'ret', 'field' or 'data'."""
    kind = typ[0]
    if kind == "base":
        expr = typ[1]
        if expr is None:
            return "None"
        if expr.startswith("S:") or expr.startswith("T:"):
            return expr[2:]
        return expr
    if kind == "ptr":
        target = typ[1]
        if target[0] == "base" and target[1] is None:
            return "ctypes.c_void_p"
        if target[0] == "base" and target[2]:
            # char*: text in, or a buffer (create_string_buffer) out; a returned const char*
            # reads as bytes, a returned char* stays a pointer (it may need freeing).
            if role == "ret" and not target[3]:
                return "ctypes.POINTER(ctypes.c_char)"
            return "ctypes.c_char_p"
        if target[0] == "func":
            return functype(target)
        return "ctypes.POINTER(%s)" % ctype(target, "field")
    if kind == "array":
        if typ[1] is None:
            raise GenError("array of unknown size outside a parameter list")
        return "(%s * %d)" % (ctype(typ[2], "field"), typ[1])
    if kind == "func":
        raise GenError("a function type where a value is expected")
    raise GenError("unknown type node " + repr(typ))


def functype(ftyp):
    _, ret, args, variadic = ftyp
    if variadic:
        raise GenError("variadic callback types are not bound")
    return "ctypes.CFUNCTYPE(%s)" % ", ".join([ctype(ret, "ret")] + [ctype(a, "arg") for a in args])


def generate(text, defines):
    typedefs, structs = {}, {}
    out_types, out_funcs, out_data, constants, exported = [], [], [], {}, []
    for stmt in statements(tokenize(text)):
        export = "@export" in stmt
        toks = [t for t in stmt if t != "@export"]
        is_typedef = toks[0] == "typedef"
        if is_typedef:
            toks = toks[1:]
        p = Parser(toks, typedefs, structs, constants)
        base = p.specifiers()
        for tag in p.defined:
            fields = ", ".join("(%r, %s)" % (n, ctype(t, "field")) for n, t in structs[tag])
            out_types.append("%s._fields_ = [%s]" % (tag, fields))
        while p.peek() is not None:
            name, typ = p.declarator(base)
            if name is None:
                raise GenError("declaration without a name: " + " ".join(toks))
            if is_typedef:
                typedefs[name] = typ
                if typ[0] == "func":
                    raise GenError("plain function typedefs are not bound: " + name)
                if typ[0] == "base" and typ[1] and typ[1].startswith("S:") and typ[1][2:] == name:
                    pass  # typedef struct X X: the class already has the name
                elif typ[0] == "ptr" and typ[1][0] == "func":
                    out_types.append("%s = %s" % (name, functype(typ[1])))
                else:
                    out_types.append("%s = %s" % (name, ctype(typ, "field")))
            elif export and typ[0] == "func":
                _, ret, args, variadic = typ
                out_funcs.append("%s = _function(%r, %s, [%s])%s" % (
                    name, name, ctype(ret, "ret"), ", ".join(ctype(a, "arg") for a in args),
                    "  # and further arguments as ctypes objects" if variadic else ""))
                exported.append(name)
            elif export and typ[0] == "array" and typ[1] is None:
                # An array of unstated length: a pointer to its first element.
                out_data.append("%s = _array_start(%r, %s)" % (name, name, ctype(typ[2], "data")))
                exported.append(name)
            elif export:
                out_data.append("%s = _datum(%r, %s)" % (name, name, ctype(typ, "data")))
                exported.append(name)
            elif typ[0] == "func" or "extern" in toks:
                raise GenError("a declaration without PAX_API: " + name)
            if p.peek() == ",":
                p.i += 1
            elif p.peek() is not None:
                raise GenError("cannot read the declaration: " + " ".join(toks))
    for name, value in defines.items():
        constants.setdefault(name, value)
    for name in exported:
        if keyword.iskeyword(name):
            raise GenError("exported name is a Python keyword: " + name)
    return structs, out_types, out_funcs, out_data, constants, exported


def numeric_defines(include_dir):
    """Object-like #defines of the headers whose value is an integer literal."""
    found = {}
    pax_dir = os.path.join(include_dir, "pax")
    for fname in sorted(os.listdir(pax_dir)):
        if not fname.endswith(".h"):
            continue
        with open(os.path.join(pax_dir, fname), encoding="utf-8") as f:
            for m in re.finditer(r"^#define\s+(PAX_\w+)\s+(0[xX][0-9a-fA-F]+|\d+)[uUlL]*\s*(?:/\*.*)?$",
                                 f.read(), re.M):
                found[m.group(1)] = int(m.group(2), 0)
    return found


def result_texts(include_dir):
    """Meaning of each named result code, from the comment beside it in the headers."""
    texts = {}
    pax_dir = os.path.join(include_dir, "pax")
    for fname in sorted(os.listdir(pax_dir)):
        if fname.endswith(".h"):
            with open(os.path.join(pax_dir, fname), encoding="utf-8") as f:
                for m in re.finditer(r"^\s*PAX_ERR_\w+\s*=\s*(\d+)\s*,?\s*/\*\s*(.*?)\s*\*/", f.read(), re.M):
                    texts.setdefault(int(m.group(1)), m.group(2))
    return texts


PRELUDE = '''"""ctypes declarations of every function and datum libpax exports.

Generated by gen_binding.py from the public headers; do not edit. Result codes come back as
the C functions return them. The library is loaded from PAX_LIBRARY when set, else from the
build tree that generated this module, else as libpax.so.1 from the system's library path.
"""

import ctypes
import os

try:
    from ._where import LIBRARY as _BUILT
except ImportError:
    _BUILT = None

LIBRARY = os.environ.get("PAX_LIBRARY") or (_BUILT if _BUILT and os.path.exists(_BUILT) else "libpax.so.1")
lib = ctypes.CDLL(LIBRARY)


def _function(name, restype, argtypes):
    # A variadic function is declared with its fixed arguments; ctypes passes the rest as given.
    fn = getattr(lib, name)
    fn.restype = restype
    fn.argtypes = argtypes
    return fn


def _datum(name, ctype):
    return ctype.in_dll(lib, name)


def _array_start(name, ctype):
    return ctypes.cast(ctypes.byref(ctype.in_dll(lib, name)), ctypes.POINTER(ctype))

'''


def render(texts, structs, out_types, out_funcs, out_data, constants, exported):
    lines = [PRELUDE, "# Constants (enumerations and integer #defines of the headers)."]
    lines += ["%s = %d" % (n, v) for n, v in sorted(constants.items())]
    lines += ["", "", "# Record types; fields follow once every type they use is known."]
    for tag in structs:
        lines.append("class %s(ctypes.Structure):\n    pass\n\n" % tag)
    lines += out_types
    lines += ["", "", "# Exported functions."] + out_funcs
    lines += ["", "", "# Exported data."] + out_data
    lines += ["", "", "EXPORTS = ("] + ["    %r," % n for n in exported] + [")", ""]
    lines += ["CONSTANTS = {"] + ["    %r: %d," % (n, v) for n, v in sorted(constants.items())] + ["}", ""]
    lines += ["# The meaning of each named result code."]
    lines += ["RESULT_TEXTS = {"] + ["    %d: %r," % (c, t) for c, t in sorted(texts.items())] + ["}", ""]
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cc", default=os.environ.get("CC", "cc"))
    ap.add_argument("--include", required=True, help="the include directory holding pax/")
    ap.add_argument("--out", required=True)
    ap.add_argument("--library", help="write _where.py beside the module naming this shared object")
    args = ap.parse_args()
    try:
        result = generate(pax_text(args.cc, args.include), numeric_defines(args.include))
    except (GenError, subprocess.CalledProcessError) as e:
        sys.exit("gen_binding: %s" % e)
    text = render(result_texts(args.include), *result)
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, args.out)
    if args.library:
        with open(os.path.join(os.path.dirname(args.out), "_where.py"), "w", encoding="utf-8") as f:
            f.write("LIBRARY = %r\n" % os.path.abspath(args.library))


if __name__ == "__main__":
    main()
