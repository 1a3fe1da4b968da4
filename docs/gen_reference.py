#!/usr/bin/env python3
"""Writes the reference pages of libpax (Markdown, one per public header) from the headers'
own comments: the header's opening comment, then each declaration with the comment above it.
Section comments ("==== Name ====" or "---- Name ----") become headings.

Usage: gen_reference.py --include DIR --out DIR [--library LIBPAX.so]
With --library every name the shared object exports must have an entry, or it fails.
"""

import argparse
import os
import re
import subprocess
import sys

SKIP_HEADERS = {"pax.h", "pax_export.h"}  # the umbrella and the export macro declare nothing
SECTION = re.compile(r"^(?:=+|-+)\s*(.*?)\s*(?:=+|-+)$")


def items(text):
    """Comments, preprocessor lines and declarations of a header, in order, with a flag for a
    blank line before each."""
    out, i, n = [], 0, len(text)
    text = re.sub(r"^\s*PAX_EXTERN_C_(BEGIN|END)\s*$", "", text, flags=re.M)
    n = len(text)
    while i < n:
        j = i
        while j < n and text[j].isspace():
            j += 1
        blank = text.count("\n", i, j) > 1
        i = j
        if i >= n:
            break
        if text.startswith("/*", i):
            j = text.index("*/", i) + 2
            out.append(("comment", text[i:j], blank))
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(("comment", "/*" + text[i + 2:j] + "*/", blank))
        elif text[i] == "#":
            j = i
            while True:
                j = text.find("\n", j)
                if j < 0:
                    j = n
                    break
                if text[j - 1] != "\\":
                    break
                j += 1
            out.append(("pp", text[i:j], blank))
        else:
            depth, j = 0, i
            while j < n:
                if text.startswith("/*", j):
                    j = text.index("*/", j) + 2
                    continue
                c = text[j]
                depth += (c == "{") - (c == "}")
                j += 1
                if c == ";" and depth == 0:
                    break
            out.append(("code", text[i:j], blank))
        i = j
    return out


def comment_text(c):
    body = c[2:-2]
    lines = [re.sub(r"^\s*\*? ?", "", ln).rstrip() for ln in body.splitlines()]
    return "\n".join(lines).strip()


def strip_comments(code):
    return re.sub(r"/\*.*?\*/", "", code, flags=re.S)


def declared_name(code):
    c = " ".join(strip_comments(code).split())
    if c.startswith("typedef"):
        m = re.search(r"\(\s*\*\s*(\w+)\s*\)", c)
        if m:
            return m.group(1)
        return re.findall(r"(\w+)\s*(?:\[[^\]]*\]\s*)*;$", c)[0]
    if c.startswith(("struct", "enum")) and "{" in c:
        m = re.match(r"(?:struct|enum)\s*(\w*)", c)
        return m.group(1) or "enum"
    m = re.search(r"(\w+)\s*\(", c)
    if m and not re.search(r"\bextern\b", c.split("(")[0]):
        return m.group(1)
    return re.findall(r"(\w+)\s*(?:\[[^\]]*\]\s*)*;$", c)[0]


def one_line(code):
    """A function declaration on one line; other declarations keep their layout."""
    c = strip_comments(code).strip()
    if "{" in c:
        return code.strip()
    return " ".join(c.replace("PAX_API ", "").split()).replace("( ", "(").replace(" )", ")")


def render(name, text):
    parts = items(text)
    lines, names = [], []
    intro = next((p for p in parts if p[0] == "comment"), None)
    title = comment_text(intro[1]).split("\n") if intro else [name]
    lines += ["# %s" % name, "", "\n".join(title), "", "Include `pax/pax.h` (it includes `pax/%s`)." % name, ""]
    constants = []
    pending, group = [], None  # comments waiting for a declaration; the open entry
    entries = []
    for kind, chunk, blank in parts:
        if intro is not None and chunk is intro[1]:
            intro = None
            continue
        if kind == "pp":
            m = re.match(r"#define\s+(PAX_\w+)\s+(\S+)(?:\s*/\*(.*)\*/)?", chunk)
            if m and m.group(1) not in ("PAX_API",) and not m.group(1).endswith("_H") and "(" not in m.group(1):
                constants.append((m.group(1), m.group(2), (m.group(3) or "").strip()))
            group = None
            continue
        if kind == "comment":
            t = comment_text(chunk)
            s = SECTION.match(t)
            if s:
                entries.append(("section", s.group(1)))
                pending, group = [], None
            else:
                if blank:
                    pending = []
                pending.append(t)
                group = None
            continue
        decl = declared_name(chunk)
        if group is not None and not blank and not pending:
            group[2].append(one_line(chunk))
            group[1].append(decl)
        else:
            group = ["entry", [decl], [one_line(chunk)], "\n\n".join(pending)]
            entries.append(group)
        names.append(decl)
        pending = []
    if constants:
        lines += ["## Constants", "", "| name | value | meaning |", "|---|---|---|"]
        lines += ["| `%s` | %s | %s |" % c for c in constants] + [""]
    for e in entries:
        if e[0] == "section":
            lines += ["## %s" % e[1], ""]
            continue
        _, decls, sigs, doc = e
        lines += ["### " + ", ".join("`%s`" % d for d in decls), "", "```c"] + sigs + ["```", ""]
        if doc:
            lines += [doc, ""]
    return "\n".join(lines), names


def exported(library):
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    return {p[2] for p in (ln.split() for ln in out.splitlines()) if len(p) == 3 and not p[2].startswith("_")}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--include", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--library")
    args = ap.parse_args()
    pax_dir = os.path.join(args.include, "pax")
    os.makedirs(args.out, exist_ok=True)
    index = ["# libpax reference", "", "One page per public header, generated from its comments.", ""]
    documented = set()
    for fname in sorted(os.listdir(pax_dir)):
        if not fname.endswith(".h") or fname in SKIP_HEADERS:
            continue
        with open(os.path.join(pax_dir, fname), encoding="utf-8") as f:
            page, names = render(fname, f.read())
        documented.update(names)
        stem = fname[:-2]
        with open(os.path.join(args.out, stem + ".md"), "w", encoding="utf-8") as f:
            f.write(page)
        intro = " ".join(page.split("\n\n")[1].split())
        subject = re.sub(r"^libpax\s*", "", intro).split(":")[0].split(". ")[0]
        index.append("- [%s](%s.md): %s" % (fname, stem, subject))
    with open(os.path.join(args.out, "index.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(index) + "\n")
    if args.library:
        missing = sorted(exported(args.library) - documented)
        if missing:
            sys.exit("gen_reference: exported but without a reference entry: " + ", ".join(missing))


if __name__ == "__main__":
    main()
