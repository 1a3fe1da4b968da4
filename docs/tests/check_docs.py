#!/usr/bin/env python3
"""Keeps the guide and the man pages true to the code.

  check_docs.py names DOCS_DIR LIBRARY INCLUDE_DIR
      every API name the guide mentions is exported, and the result-code page has a row
      for every named result code of the headers
  check_docs.py man PAGE PROGRAM
      the man page renders without groff warnings and names every command and option that
      PROGRAM --help lists
"""

import os
import re
import shutil
import subprocess
import sys

API_WORD = re.compile(r"(?<![./\w])((?:pax|zels|RVPAX|RVPaxDll|ModbusM|ModbusS|ini)_?\w*)\b(?![.*\w])")
NOT_CALLS = {"pax", "paxctl", "paxsim", "pax_python", "pax_docs"}  # tools and build targets


def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)


def exported(library):
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    return {p[2] for p in (ln.split() for ln in out.splitlines()) if len(p) == 3}


def check_names(docs, library, include):
    names = exported(library)
    unknown = []
    for fname in sorted(os.listdir(docs)):
        if not fname.endswith(".md"):
            continue
        with open(os.path.join(docs, fname), encoding="utf-8") as f:
            text = f.read()
        # Names in code spans and code blocks are calls; header names end in ".h" (excluded).
        blocks = re.findall(r"```.*?```", text, re.S)
        spans = re.findall(r"`([^`\n]+)`", re.sub(r"```.*?```", "", text, flags=re.S))
        code = " ".join(blocks + spans)
        for word in set(API_WORD.findall(code)):
            # Constants are upper case, "pax_gcode_*" style groups end in "_".
            if word in NOT_CALLS or word.isupper() or word.startswith("PAX_") or word.endswith("_"):
                continue
            if word not in names:
                unknown.append("%s: %s" % (fname, word))
    if unknown:
        fail("the guide names calls the library does not export:\n  " + "\n  ".join(sorted(unknown)))
    with open(os.path.join(include, "pax", "pax_errors.h"), encoding="utf-8") as f:
        codes = re.findall(r"^\s*(PAX_(?:OK|ERR_\w+))\s*=\s*(\d+)", f.read(), re.M)
    with open(os.path.join(docs, "result-codes.md"), encoding="utf-8") as f:
        table = f.read()
    missing = [n for n, v in codes if not re.search(r"^\| %s(?: \+ x)? \| `%s` \|" % (v, n), table, re.M)]
    if missing:
        fail("result-codes.md has no row for: " + ", ".join(missing))
    print("guide: API names and %d result codes checked" % len(codes))


def help_words(program):
    text = subprocess.run([program, "--help"], capture_output=True, text=True).stdout
    options = set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", text))
    commands = set()
    in_commands = False
    for line in text.splitlines():
        if line.startswith("Commands:"):
            in_commands = True
            continue
        if in_commands and line and not line.startswith(" "):
            in_commands = False
        m = re.match(r"^  ([a-z][a-z-]*)\b", line) if in_commands else None
        if m:
            commands.add(m.group(1))
    return commands, options


def check_man(page, program):
    if shutil.which("groff"):
        r = subprocess.run(["groff", "-man", "-ww", "-z", page], capture_output=True, text=True)
        if r.returncode != 0 or r.stderr.strip():
            fail("groff warns about %s:\n%s" % (page, r.stderr))
        text = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", page], capture_output=True, text=True,
                              check=True).stdout
    else:
        with open(page, encoding="utf-8") as f:
            text = f.read().replace("\\-", "-")
    text = re.sub(r"\s+", " ", text.replace("\u2010", "-"))
    commands, options = help_words(program)
    if not options:
        fail("%s --help lists no options" % program)
    missing = sorted(w for w in commands | options if not re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(w), text))
    if missing:
        fail("%s does not mention: %s" % (os.path.basename(page), ", ".join(missing)))
    print("%s: %d commands and %d options documented" % (os.path.basename(page), len(commands), len(options)))


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "names":
        check_names(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "man":
        check_man(*sys.argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
