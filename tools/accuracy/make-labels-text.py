#!/usr/bin/env python3
"""Writes tools/accuracy/labels-text.tsv: installed text files with the type their bytes show.

    python3 tools/accuracy/make-labels-text.py [--root /]

Files are found by name (suffix or well-known name) among the files that Debian packages
installed (dpkg's file lists; tools/accuracy/packages-text.txt lists the packages added for
this), and a label is kept only
when the file's own bytes confirm it: a check per family below (a Markdown file must show
Markdown markup, a CSV file rows with the same number of commas, a DTD markup declarations ...).
Program text is found by suffix, and text/plain only from prose and configuration files that
show no markup. Each family keeps at most CAP files, spread over the whole list so that no
single package dominates. Every family takes only files of packages that lend nothing to the
language model's training (held_out.py), so the figures are the model's on unseen packages.
"""
import argparse
import hashlib
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
CAP = 200
HEAD = 65536

sys.path.insert(0, HERE)
import held_out  # noqa: E402

ROOTS = ["usr/include", "usr/lib", "usr/share", "etc"]
SKIP_DIRS = {"__pycache__", "node_modules", ".git"}
MIN_SIZE = 80  # bytes: shorter program files say too little to label
PROGRAM_SUFFIXES = {
    ".c": "c", ".h": "c", ".cc": "c", ".cpp": "c", ".hpp": "c", ".cxx": "c", ".hh": "c",
    ".py": "python", ".R": "r", ".r": "r", ".rb": "ruby", ".pl": "perl", ".pm": "perl",
    ".php": "php", ".js": "javascript", ".mjs": "javascript", ".go": "go", ".el": "lisp",
    ".scm": "lisp", ".rkt": "lisp", ".ss": "lisp", ".lisp": "lisp", ".lsp": "lisp",
    ".css": "css", ".sql": "sql", ".mk": "makefile", ".s": "asm", ".S": "asm", ".asm": "asm",
    ".tcl": "tcl", ".m4": "m4", ".awk": "awk", ".f": "fortran", ".f90": "fortran",
    ".f95": "fortran", ".F": "fortran", ".F90": "fortran", ".for": "fortran", ".bat": "batch",
    ".cmd": "batch", ".lua": "lua", ".erl": "erlang", ".hrl": "erlang", ".sh": "shell",
    ".bash": "shell", ".rs": "rust", ".ml": "ocaml", ".mli": "ocaml", ".cmake": "cmake",
}
ASM_MARK = re.compile(rb"(?m)^\s*\.(text|data|globl|global|section|align|p2align|file|type|"
                      rb"size|long|byte|word|macro|include|set|equ)\b|[\s,(]%[a-z]{2,4}\d*\b(?!%)|"
                      rb"^\s*#include\s*<(asm|sys|machine)/")
PROGRAM_NAMES = {"Makefile": "makefile", "GNUmakefile": "makefile", "makefile": "makefile",
                 "CMakeLists.txt": "cmake"}

def read_program_types():
    """class -> media type of the language model's named classes (tools/model/classes.tsv)."""
    with open(os.path.join(TOP, "tools", "model", "classes.tsv"), encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    col = {name: i for i, name in enumerate(rows[0])}
    return {r[col["class"]]: r[col["type"]] for r in rows[1:] if r[col["type"]] != "text/plain"}


PROGRAM_TYPES = read_program_types()


def lines(b):
    return b.decode("utf-8", "replace").splitlines()


def significant(b):
    return [x for x in lines(b) if x.strip()]


def first_byte(b):
    s = b.lstrip(b"\xef\xbb\xbf").lstrip()
    return s[:1]


HTML_START = re.compile(rb"^\s*<(!doctype html|html|head|body|div|p|span|table|ul|ol|li|a|"
                        rb"footer|header|meta|link|script|style|section|nav|form|h[1-6]|img|"
                        rb"br|hr|pre|dl|tr|td|input|label|button|article|aside|main)[\s>/]",
                        re.I)


def check(family, name, b):
    """The label the bytes confirm for a file found as `family`, or None."""
    text = b.decode("utf-8", "replace")
    if family == "markdown":
        ok = re.search(r"(?m)^#{1,6} \S|^```|\]\(|^\s*[-*] \S|\*\*\S|`[^`\n]+`", text)
        return "text/markdown" if ok else None
    if family == "rmarkdown":
        return "text/x-rmarkdown" if re.search(r"(?m)^```\{[rR]", text) else None
    if family == "rst":
        ok = re.search(r"(?m)^\.\. \w|^(=+|-+|~+|\^+|\*+|#+)\s*$", text)
        return "text/x-rst" if ok else None
    if family == "yaml":
        ok = re.search(r"(?m)^\s*(- )?[\w.\"'-]+:( |$)", text) and first_byte(b) not in b"{["
        return "application/yaml" if ok else None
    if family == "toml":
        return "application/toml" if re.search(r"(?m)^\s*[\w.\"-]+\s*=\s*\S", text) else None
    if family == "csv":
        rows = [x for x in lines(b)[:10] if x.strip()]
        ok = len(rows) >= 3 and len({x.count(",") for x in rows}) == 1 and rows[0].count(",")
        return "text/csv" if ok else None
    if family == "tsv":
        rows = [x for x in lines(b)[:10] if x.strip()]
        ok = len(rows) >= 3 and len({x.count("\t") for x in rows}) == 1 and rows[0].count("\t")
        return "text/tab-separated-values" if ok else None
    if family == "tex":
        return "text/x-tex" if re.search(r"(?m)^\s*\\[A-Za-z]+", text) else None
    if family == "troff":
        req = [x for x in significant(b)[:40] if re.match(r"^[.'][A-Za-z\\]", x)]
        return "text/troff" if len(req) >= 3 else None
    if family == "po":
        ok = re.search(r"(?m)^msgid ", text) and re.search(r"(?m)^msgstr", text)
        return "text/x-po" if ok else None
    if family == "dtd":
        ok = re.search(r"<!(ENTITY|ELEMENT|ATTLIST)", text) and not re.search(r"<!DOCTYPE", text)
        return "application/xml-dtd" if ok else None
    if family == "xml":
        s = b.lstrip(b"\xef\xbb\xbf").lstrip()
        if not s.startswith(b"<") or s.startswith(b"<?xml") or HTML_START.match(s):
            return None
        return "application/xml"
    if family == "html-fragment":
        s = b.lstrip()
        if s[:1] != b"<" or re.match(rb"(?i)<(!doctype|html|head|body|!--|\?xml)", s):
            return None
        return "text/html" if HTML_START.match(s) or s.startswith(b"<%") else None
    if family == "html-bom":
        return "text/html" if b.startswith(b"\xef\xbb\xbf") and HTML_START.match(b[3:]) else None
    if family == "pem-bundle":
        s = b.lstrip()
        ok = not s.startswith(b"-----BEGIN") and re.search(rb"(?m)^-----BEGIN [A-Z ]+-----$", b)
        return "application/x-pem-file" if ok else None
    if family == "xbm":
        return "image/x-xbitmap" if b.startswith(b"#define") and b"_bits" in b else None
    if family == "xpm":
        return "image/x-xpixmap" if b.startswith(b"/* XPM */") else None
    if family == "netpbm-plain":
        kinds = {b"P1": "image/x-portable-bitmap", b"P2": "image/x-portable-graymap",
                 b"P3": "image/x-portable-pixmap"}
        return kinds.get(b[:2]) if b[2:3].isspace() else None
    if family == "xfig":
        return "image/x-xfig" if b.startswith(b"#FIG ") else None
    if family == "plain":
        s = b.lstrip()
        if not s or s[:1] in b"<{[#%-./" or s.startswith(b"#!"):
            return None
        if re.search(r"(?m)^```|\]\(http|^\.\. \w+::", text):
            return None
        if s.startswith(b"Format:"):  # a Debian copyright file that declares its format
            return None
        return "text/plain"
    return None


SUFFIX_FAMILIES = {
    ".md": "markdown", ".Rmd": "rmarkdown", ".rmd": "rmarkdown", ".rst": "rst",
    ".yaml": "yaml", ".yml": "yaml", ".toml": "toml", ".csv": "csv", ".tsv": "tsv",
    ".tex": "tex", ".sty": "tex", ".cls": "tex", ".po": "po", ".pot": "po", ".dtd": "dtd",
    ".ent": "dtd", ".mod": "dtd", ".xml": "xml", ".html": "html-fragment", ".htm": "html-fragment",
    ".tmpl": "html-fragment", ".pem": "pem-bundle", ".crt": "pem-bundle", ".xbm": "xbm",
    ".xpm": "xpm", ".pbm": "netpbm-plain", ".pgm": "netpbm-plain", ".ppm": "netpbm-plain",
    ".pnm": "netpbm-plain", ".fig": "xfig",
}
PLAIN_NAMES = ("LICENSE", "COPYING", "copyright", "AUTHORS", "THANKS", "NEWS", "TODO")
PLAIN_SUFFIXES = (".txt", ".conf", ".ini", ".cfg")


def family_of(d, name):
    if re.search(r"/man/(\w+/)?man\d", d) and re.match(r".*\.\d\w*$", name):
        return "troff"
    root, ext = os.path.splitext(name)
    if ext in SUFFIX_FAMILIES:
        return SUFFIX_FAMILIES[ext]
    if name.startswith(PLAIN_NAMES) and ext in ("", ".txt") or ext in PLAIN_SUFFIXES:
        if "/testdata/" in d or name.startswith(("lit.", "CMakeLists")):
            return None
        return "plain"
    return None


CPP_SYNTAX = re.compile(rb"(?m)^\s*(namespace\s+\w+\s*\{|template\s*<|"
                        rb"class\s+(\w+\s+)?\w+\s*(:\s*(public|private)|\{)|"
                        rb"using\s+namespace\b|(public|private|protected):)|std::")


# Other names in use for the very same format; they count for every answerer alike.
ALSO = {
    "application/x-sh": "text/x-shellscript",
    "text/x-python": "text/x-script.python",
    "text/javascript": "application/javascript",
    "application/yaml": "application/x-yaml,text/yaml,text/x-yaml",
    "application/x-tcl": "text/x-tcl",
    "text/x-sql": "application/sql",
    "text/x-tex": "application/x-tex",
    "application/xml": "text/xml",
    "image/x-xfig": "application/x-xfig",
}


def program_class(name):
    """The language a file name promises, or None."""
    if name in PROGRAM_NAMES:
        return PROGRAM_NAMES[name]
    if name.startswith("Makefile.") and not name.endswith((".in", ".am")):
        return "makefile"
    root, ext = os.path.splitext(name)
    if ext == ".min.js" or root.endswith(".min"):
        return None
    return PROGRAM_SUFFIXES.get(ext)


def collect_programs(root, keep):
    """Held-out installed files per language, one path per content."""
    seen = set()
    found = {c: [] for c in PROGRAM_TYPES}
    for r in ROOTS:
        for d, dirs, files in os.walk(os.path.join(root, r)):
            dirs[:] = sorted(x for x in dirs if x not in SKIP_DIRS)
            for name in sorted(files):
                c = program_class(name)
                p = os.path.join(d, name)
                if c is None or not keep(p):
                    continue
                try:
                    if os.path.islink(p) or not os.path.isfile(p) or os.path.getsize(p) < MIN_SIZE:
                        continue
                    with open(p, "rb") as f:
                        head = f.read(HEAD)
                except OSError:
                    continue
                if b"\0" in head[:4096]:
                    continue
                # Prolog shares Perl's ".pl": its directives tell it apart.
                if c == "perl" and re.search(rb"(?m)^:- ", head):
                    continue
                # S (R's ancestor) shares ".s" with assembly: assembly shows directives or
                # register operands.
                if c == "asm" and not ASM_MARK.search(head):
                    continue
                digest = hashlib.sha1(head).digest()
                if digest not in seen:
                    seen.add(digest)
                    found[c].append(p)
    return found


def spread(paths, cap):
    """At most cap paths, spread over the list (so over packages) rather than its start."""
    if len(paths) <= cap:
        return paths
    step = len(paths) / cap
    return [paths[int(i * step)] for i in range(cap)]


def packaged_files(root):
    """Every path a Debian package installed, from dpkg's file lists."""
    info = os.path.join(root, "var", "lib", "dpkg", "info")
    paths = set()
    for name in os.listdir(info):
        if name.endswith(".list"):
            with open(os.path.join(info, name), errors="replace") as f:
                paths.update(line.rstrip("\n") for line in f)
    return paths


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default="/")
    a = ap.parse_args()
    packaged = packaged_files(a.root)
    keep = held_out.predicate(a.root)
    found = {}
    seen = set()
    for r in ROOTS:
        for d, dirs, files in os.walk(os.path.join(a.root, r)):
            dirs[:] = sorted(x for x in dirs if x not in SKIP_DIRS)
            for name in sorted(files):
                fam = family_of(d, name)
                if fam is None:
                    continue
                p = os.path.join(d, name)
                if not keep(p):  # its package may have trained the model
                    continue
                if "/" + os.path.relpath(p, a.root) not in packaged:
                    continue
                if os.path.islink(p) or not os.path.isfile(p) or os.path.getsize(p) < 16:
                    continue
                try:
                    with open(p, "rb") as f:
                        b = f.read(HEAD)
                except OSError:
                    continue
                if b"\0" in b[:4096] or b in seen:
                    continue
                seen.add(b)
                # UTF-8 BOM before HTML is a family of its own
                if fam == "html-fragment" and b.startswith(b"\xef\xbb\xbf"):
                    fam = "html-bom"
                label = check(fam, name, b)
                if label:
                    found.setdefault(fam, []).append((p, label))
    program = collect_programs(a.root, keep)
    for c, t in PROGRAM_TYPES.items():
        held = [p for p in program[c] if "/" + os.path.relpath(p, a.root) in packaged]
        if c == "c":
            # C++ when the bytes show C++ syntax, whatever the suffix: a ".hpp" file of
            # includes and macros alone is C preprocessor text like any C header
            for p in held:
                with open(p, "rb") as f:
                    b = f.read(HEAD)
                cpp = CPP_SYNTAX.search(b)
                found.setdefault("program-c++" if cpp else "program-c", []).append(
                    (p, "text/x-c++" if cpp else t))
            continue
        found["program-" + c] = [(p, t) for p in held]
    out = os.path.join(HERE, "labels-text.tsv")
    with open(out, "w") as f:
        f.write("path\ttype\tfamily\talso\n")
        for fam in sorted(found):
            for p, t in spread(found[fam], CAP):
                rel = os.path.relpath(p, a.root)
                f.write(f"/{rel}\t{t}\ttext: {fam}\t{ALSO.get(t, '')}\n")


if __name__ == "__main__":
    main()
