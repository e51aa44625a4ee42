#!/usr/bin/env python3
"""Writes tools/accuracy/labels-data-text.tsv: installed data text with the type its bytes show.

    python3 tools/accuracy/make-labels-data-text.py

It also writes packages-data-text.txt, the packages those files come from, which install.sh
installs on a fresh machine.

Files are found by name among the files Debian packages installed (dpkg's file lists) and kept
only when a reader other than tarvok confirms them: YAML and TOML parse (PyYAML, tomllib) to a
mapping or list of two entries or more, CSV parses (Python's csv, "#" lines before the first
record dropped) to three records or more with the same number of fields, two or more; Debian
copyright files declare the machine-readable format on their first line (those that do not are
the near misses, labelled text/plain). R Markdown and reStructuredText are taken by suffix.
Files already in labels-text.tsv and files of the packages that lend the test fixtures are left
out. Each family keeps at most PER_PACKAGE files of a package and CAP files in all, spread over
the sorted list.
"""
import csv
import glob
import io
import os
import re
import tomllib

import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
CAP = 120
PER_PACKAGE = 10  # so that no single package dominates a family
HEAD = 65536
FORMAT = re.compile(rb"^Format:[ \t]*https?://www\.debian\.org/doc/packaging-manuals/"
                    rb"copyright-format/1\.0/?[ \t]*\r?\n")


def owners():
    out = {}
    for lst in glob.glob("/var/lib/dpkg/info/*.list"):
        pkg = os.path.basename(lst)[:-5].split(":")[0]
        with open(lst, encoding="utf-8", errors="replace") as f:
            for line in f:
                out[line.rstrip("\n")] = pkg
    return out


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read(HEAD + 1)
    except OSError:
        return None


def yaml_ok(b):
    if len(b) > HEAD:
        return False
    try:
        docs = [d for d in yaml.safe_load_all(b) if d is not None]
    except Exception:
        return False
    return len(docs) >= 1 and isinstance(docs[0], (dict, list)) and len(docs[0]) >= 2


def toml_ok(b):
    if len(b) > HEAD:
        return False
    try:
        return len(tomllib.loads(b.decode("utf-8"))) >= 2
    except Exception:
        return False


def csv_ok(b):
    try:
        text = b[:HEAD].decode("utf-8")
    except UnicodeDecodeError:
        return False
    lines = text.splitlines()
    while lines and lines[0].startswith("#"):
        lines.pop(0)
    if len(b) > HEAD:
        lines = lines[:-1]  # cut by the head
    rows = [r for r in csv.reader(io.StringIO("\n".join(lines))) if r]
    return len(rows) >= 3 and len({len(r) for r in rows}) == 1 and len(rows[0]) >= 2


def spread(items, cap, own):
    """At most PER_PACKAGE files of a package, then at most cap spread over the sorted list."""
    items = sorted(items)
    kept, count = [], {}
    for p in items:
        pkg = own.get(p)
        if count.get(pkg, 0) < PER_PACKAGE:
            count[pkg] = count.get(pkg, 0) + 1
            kept.append(p)
    if len(kept) <= cap:
        return kept
    step = len(kept) / cap
    return [kept[int(i * step)] for i in range(cap)]


def main():
    own = owners()
    fixtures = set()
    with open(os.path.join(TOP, "tests", "fixtures", "extra", "text", "SOURCES.tsv")) as f:
        for line in f.read().splitlines()[1:]:
            fixtures.add(line.split("\t")[1])
    taken = set()
    with open(os.path.join(HERE, "labels-text.tsv")) as f:
        for line in f.read().splitlines()[1:]:
            taken.add(line.split("\t")[0])
    families = {}

    def add(family, mime, path):
        families.setdefault((family, mime), []).append(path)

    for path, pkg in own.items():
        if pkg in fixtures or path in taken or not os.path.isfile(path) or os.path.islink(path):
            continue
        name = os.path.basename(path)
        low = name.lower()
        if path.startswith("/usr/share/doc/") and name == "copyright":
            b = read(path)
            if b is None or b.startswith(b"Format:"):
                if b is not None and FORMAT.match(b):
                    add("data text: debian-copyright", "text/vnd.debian.copyright", path)
                continue  # other versions of the format are neither
            add("data text: copyright-free-form", "text/plain", path)
        elif low.endswith((".yaml", ".yml")):
            b = read(path)
            if b and yaml_ok(b):
                add("data text: yaml", "application/yaml", path)
        elif low.endswith(".toml"):
            b = read(path)
            if b and toml_ok(b):
                add("data text: toml", "application/toml", path)
        elif low.endswith(".csv"):
            b = read(path)
            if b and csv_ok(b):
                add("data text: csv", "text/csv", path)
        elif low.endswith(".rmd"):
            b = read(path)
            if b and b"```{r" in b:
                add("data text: rmarkdown", "text/x-rmarkdown", path)
        elif low.endswith(".rst"):
            add("data text: rst", "text/x-rst", path)
    also = {"application/yaml": "application/x-yaml,text/yaml,text/x-yaml"}
    packages = set()
    with open(os.path.join(HERE, "labels-data-text.tsv"), "w") as out:
        out.write("path\ttype\tfamily\talso\n")
        for (family, mime), paths in sorted(families.items()):
            for p in spread(paths, CAP, own):
                packages.add(own[p])
                out.write(f"{p}\t{mime}\t{family}\t{also.get(mime, '')}\n")
    with open(os.path.join(HERE, "packages-data-text.txt"), "w") as out:
        out.write("".join(f"{p}\n" for p in sorted(packages)))


if __name__ == "__main__":
    main()
