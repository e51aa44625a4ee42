#!/usr/bin/env python3
"""Builds the language model of the extra text rules from program text installed on this machine.

    python3 tools/extra/make-program-model.py [--root /] [--lists DIR]

Finds real files of each language by their file name (system headers and sources, the Python,
R, Ruby, Perl, PHP, Go, Racket, Erlang, Lua ... libraries that Debian packages install; the
packages are listed in tools/accuracy/packages-text.txt), keeps one copy of each content, and
splits them by a hash of the path: even files train the model, odd files are held out for
measuring it (tools/accuracy/labels-text.tsv lists held-out files only). The features come from
src/extra/text_features.h itself, through tools/extra/dump-features.cpp.

Writes tools/extra/program-model.tsv (the model as data: feature hash, class, weight) and
src/extra/text_program_model.inc (the same as a constant hash table).
"""
import argparse
import hashlib
import math
import os
import re
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))

# Class order is the order of TextKind in src/extra/text_kinds.h.
CLASSES = ["other", "c", "python", "r", "ruby", "perl", "php", "javascript", "go", "lisp", "css",
           "sql", "makefile", "asm", "tcl", "m4", "awk", "fortran", "batch", "lua", "erlang",
           "shell"]

SUFFIXES = {
    ".c": "c", ".h": "c", ".cc": "c", ".cpp": "c", ".hpp": "c", ".cxx": "c", ".hh": "c",
    ".py": "python", ".R": "r", ".r": "r", ".rb": "ruby", ".pl": "perl", ".pm": "perl",
    ".php": "php", ".js": "javascript", ".mjs": "javascript", ".go": "go", ".el": "lisp",
    ".scm": "lisp", ".rkt": "lisp", ".ss": "lisp", ".lisp": "lisp", ".lsp": "lisp",
    ".css": "css", ".sql": "sql", ".mk": "makefile", ".s": "asm", ".S": "asm", ".asm": "asm",
    ".tcl": "tcl", ".m4": "m4", ".awk": "awk", ".f": "fortran", ".f90": "fortran",
    ".f95": "fortran", ".F": "fortran", ".F90": "fortran", ".for": "fortran", ".bat": "batch",
    ".cmd": "batch", ".lua": "lua", ".erl": "erlang", ".hrl": "erlang", ".sh": "shell",
    ".bash": "shell",
    # text that is no program: the model must learn to leave it alone
    ".txt": "other", ".md": "other", ".rst": "other", ".conf": "other", ".cfg": "other",
    ".ini": "other", ".yaml": "other", ".yml": "other", ".toml": "other", ".csv": "other",
    ".tex": "other", ".po": "other", ".xml": "other", ".html": "other", ".json": "other",
}
NAMES = {"Makefile": "makefile", "GNUmakefile": "makefile", "makefile": "makefile",
         "README": "other", "NEWS": "other", "COPYING": "other", "LICENSE": "other",
         "copyright": "other", "DESCRIPTION": "other", "METADATA": "other", "THANKS": "other",
         "AUTHORS": "other", "TODO": "other", "CHANGES": "other", "INSTALL": "other"}
ROOTS = ["usr/include", "usr/lib", "usr/share", "etc"]
SKIP_DIRS = {"__pycache__", "node_modules", ".git"}
TRAIN_CAP = 400      # files per class for training
MIN_SIZE = 80        # bytes
OTHER_CAP = 1500     # files of text that is no program: it varies the most
FEATURES_KEPT = 3000
SMOOTHING = 1e-5     # added to every probability, so unseen features cost a bounded amount
WEIGHT_SCALE = 8     # weights are stored in eighths of a nat
SLOTS = 8192         # open-addressed table, a power of two, at most half full


def class_of(name):
    if name in NAMES:
        return NAMES[name]
    if name.startswith("Makefile.") and not name.endswith((".in", ".am")):
        return "makefile"
    root, ext = os.path.splitext(name)
    if name.startswith("README") or name.startswith("LICENSE"):
        return "other"
    if ext == ".min.js" or root.endswith(".min"):
        return None
    return SUFFIXES.get(ext)


def is_text(head):
    return b"\0" not in head


def held_out(path):
    return zlib.crc32(path.encode()) % 2 == 1


def collect(root):
    """(class, path) of the real files of each class, one path per content."""
    seen = set()
    found = {c: [] for c in CLASSES}
    for r in ROOTS:
        for d, dirs, files in os.walk(os.path.join(root, r)):
            dirs[:] = sorted(x for x in dirs if x not in SKIP_DIRS)
            for name in sorted(files):
                c = "other" if d.endswith("/common-licenses") else class_of(name)
                if c is None:
                    continue
                # Go's test scripts bundle code and output in .txt files; lit's .cfg is Python.
                if c == "other" and ("/testdata/" in d or name.startswith("lit.")):
                    continue
                p = os.path.join(d, name)
                try:
                    if os.path.islink(p) or not os.path.isfile(p):
                        continue
                    if os.path.getsize(p) < MIN_SIZE:
                        continue
                    with open(p, "rb") as f:
                        head = f.read(65536)
                except OSError:
                    continue
                if not is_text(head[:4096]):
                    continue
                # Prolog shares Perl's ".pl": its directives tell it apart.
                if c == "perl" and re.search(rb"(?m)^:- ", head):
                    continue
                digest = hashlib.sha1(head).digest()
                if digest in seen:
                    continue
                seen.add(digest)
                found[c].append(p)
    return found


def spread(paths, cap):
    """At most cap paths, spread over the list (so over packages) rather than its start."""
    if len(paths) <= cap:
        return paths
    step = len(paths) / cap
    return [paths[int(i * step)] for i in range(cap)]


def dump(paths, tool):
    out = subprocess.run([tool], input="\n".join(paths) + "\n", capture_output=True, text=True,
                         check=True).stdout
    rows = {}
    for line in out.splitlines():
        path, _, feats = line.partition("\t")
        rows[path] = [tuple(map(int, x.split(":"))) for x in feats.split()]
    return rows


def build_model(train, tool):
    """Naive Bayes: for each kept feature, ln P(feature | class) for every class, where P is the
    feature's share of a file's features averaged over the class's files."""
    n = len(CLASSES)
    prob = {}
    for ci, c in enumerate(CLASSES):
        rows = dump(train[c], tool)
        for feats in rows.values():
            total = sum(k for _, k in feats)
            if total == 0:
                continue
            for h, k in feats:
                prob.setdefault(h, [0.0] * n)[ci] += k / total / len(rows)
    ranked = []
    for h, p in prob.items():
        bg = sum(p) / n
        ranked.append((max(x * math.log((x + SMOOTHING) / (bg + SMOOTHING)) for x in p), h))
    ranked.sort(key=lambda r: (-r[0], r[1]))
    return [(h, [math.log(x + SMOOTHING) for x in prob[h]]) for _, h in ranked[:FEATURES_KEPT]]


def write_model(model):
    tsv = os.path.join(HERE, "program-model.tsv")
    with open(tsv, "w") as f:
        f.write("hash\t" + "\t".join(CLASSES) + "\n")
        for h, logp in sorted(model):
            q = [max(-127, min(0, round(x * WEIGHT_SCALE))) for x in logp]
            f.write(f"{h}\t" + "\t".join(map(str, q)) + "\n")
    return tsv


def write_table(tsv):
    """src/extra/text_program_model.inc from the model's data file."""
    rows = {}
    with open(tsv) as f:
        header = next(f).rstrip("\n").split("\t")
        assert header[1:] == CLASSES, "the model's classes are not those of TextKind"
        for line in f:
            cols = line.rstrip("\n").split("\t")
            rows[int(cols[0])] = [int(x) for x in cols[1:]]
    assert len(rows) < 0x10000 and len(rows) * 2 <= SLOTS
    slots = [None] * SLOTS
    for row, h in enumerate(sorted(rows)):
        i = h & (SLOTS - 1)
        while slots[i] is not None:
            i = (i + 1) & (SLOTS - 1)
        slots[i] = (h, row)
    out = ["// Generated by tools/extra/make-program-model.py from tools/extra/program-model.tsv."
           " Do not edit.",
           f"constexpr uint32_t kModelSlots = {SLOTS};",
           f"constexpr uint32_t kModelRows = {len(rows)};",
           "// The feature hash of each slot (0: empty) and its row of weights.",
           "constexpr uint32_t kModelHashes[kModelSlots] = {"]
    out += ["    " + ", ".join(str(s[0] if s else 0) + "u" for s in slots[i:i + 8]) + ","
            for i in range(0, SLOTS, 8)]
    out += ["};", "constexpr uint16_t kModelRowOf[kModelSlots] = {"]
    out += ["    " + ", ".join(str(s[1] if s else 0) for s in slots[i:i + 16]) + ","
            for i in range(0, SLOTS, 16)]
    out += ["};", f"// ln P(feature | class) in units of 1/{WEIGHT_SCALE} nat, classes in"
            " TextKind order.",
            f"constexpr int8_t kModelWeights[kModelRows][{len(CLASSES)}] = {{"]
    out += ["    {" + ", ".join(map(str, rows[h])) + "}," for h in sorted(rows)]
    out += ["};", ""]
    with open(os.path.join(TOP, "src", "extra", "text_program_model.inc"), "w") as f:
        f.write("\n".join(out))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default="/")
    ap.add_argument("--lists", help="also write the train and held-out lists here")
    ap.add_argument("--table-only", action="store_true",
                    help="only rewrite the .inc from program-model.tsv")
    a = ap.parse_args()
    if a.table_only:
        write_table(os.path.join(HERE, "program-model.tsv"))
        return
    with tempfile.TemporaryDirectory() as tmp:
        tool = os.path.join(tmp, "dump-features")
        subprocess.run(["g++", "-O2", "-std=c++17", "-I", os.path.join(TOP, "src"),
                        os.path.join(HERE, "dump-features.cpp"), "-o", tool], check=True)
        found = collect(a.root)
        train = {c: spread([p for p in ps if not held_out(p)],
                           OTHER_CAP if c == "other" else TRAIN_CAP)
                 for c, ps in found.items()}
        for c in CLASSES:
            held = sum(1 for p in found[c] if held_out(p))
            print(f"{c:12s} train {len(train[c]):5d}  held out {held:6d}", file=sys.stderr)
        if a.lists:
            os.makedirs(a.lists, exist_ok=True)
            for c, ps in found.items():
                with open(os.path.join(a.lists, c + ".train"), "w") as f:
                    f.write("".join(p + "\n" for p in train[c]))
                with open(os.path.join(a.lists, c + ".held"), "w") as f:
                    f.write("".join(p + "\n" for p in ps if held_out(p)))
        model = build_model(train, tool)
    write_table(write_model(model))


if __name__ == "__main__":
    main()
