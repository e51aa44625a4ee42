#!/usr/bin/env python3
"""Prints the charset table of tools/accuracy/charset.sh from the answers it gathered.
Usage: charset-score.py LABELS PREFIX BUILD"""
import os
import sys
import types

here = os.path.dirname(os.path.abspath(__file__))
# The label maker's codec table, loaded from its file (its name is no module name).
labels_mod = types.ModuleType("labels")
_path = os.path.join(here, "make-labels-charset.py")
with open(_path) as _f:
    exec(compile(_f.read(), _path, "exec"), labels_mod.__dict__)
CODECS = labels_mod.CODECS
# Names the other detectors print that the Standard's table lacks.
ALIASES = {"mac-cyrillic": "x-mac-cyrillic", "maccyrillic": "x-mac-cyrillic",
           "iso-8859-1": "windows-1252", "ascii": "windows-1252", "us-ascii": "windows-1252",
           "iso-2022-jp": "ISO-2022-JP", "tis-620": "windows-874", "uhc": "EUC-KR",
           "cp949": "EUC-KR", "cp932": "Shift_JIS", "windows-31j": "Shift_JIS",
           "cp866": "IBM866", "ibm855": None, "utf-16": "UTF-16LE"}


def main():
    labels_path, prefix, build = sys.argv[1:4]
    project = os.path.dirname(os.path.dirname(here))
    table = labels_mod.standard_labels(project)

    def canon(name):
        if name is None:
            return None
        n = name.strip().lower()
        if n in ALIASES:
            return ALIASES[n]
        return table.get(n)

    def read(name):
        answers = {}
        with open(os.path.join(build, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                cols = line.rstrip("\n").split("\t")
                answers[cols[0]] = cols[1:]
        return answers

    tarvok = read("charset-tarvok.tsv")
    sources = {"extra=TRUE": {p: v[0] for p, v in tarvok.items()},
               "extra=FALSE": {p: v[1] for p, v in tarvok.items()},
               "file": {p: v[0] for p, v in read("charset-file.tsv").items()},
               "uchardet": {p: v[0] for p, v in read("charset-uchardet.tsv").items()},
               "ICU": {p: v[0] for p, v in read("charset-icu.tsv").items()}}
    rows = []
    with open(labels_path, encoding="utf-8") as f:
        next(f)
        for line in f:
            path, enc, _ = line.rstrip("\n").split("\t")
            rows.append((prefix + path, enc))
    per = {}
    misses = open(os.path.join(build, "charset-misses.tsv"), "w", encoding="utf-8")
    for path, enc in rows:
        with open(path, "rb") as f:
            head = f.read(65536)
        truth = head.decode(CODECS[enc], errors="replace")
        stats = per.setdefault(enc, {s: [0, 0] for s in sources})
        stats.setdefault("n", 0)
        stats["n"] += 1
        for s, answers in sources.items():
            got = canon(answers.get(path))
            if got == enc:
                stats[s][0] += 1
            reads = False
            if got in CODECS:
                try:
                    reads = head.decode(CODECS[got], errors="replace") == truth
                except LookupError:
                    reads = False
            if reads:
                stats[s][1] += 1
            else:
                misses.write(f"{enc}\t{s}\t{answers.get(path)}\t{path}\n")
    misses.close()
    names = list(sources)
    print("%-14s %5s  " % ("encoding", "files") + "  ".join("%-15s" % n for n in names))
    print("%-14s %5s  " % ("", "") + "  ".join("%-15s" % "named / reads" for _ in names))
    total = {s: [0, 0] for s in names}
    count = 0
    for enc in sorted(per):
        st = per[enc]
        count += st["n"]
        cells = []
        for s in names:
            total[s][0] += st[s][0]
            total[s][1] += st[s][1]
            cells.append("%3d%% / %3d%%    " % (100 * st[s][0] // st["n"], 100 * st[s][1] // st["n"]))
        print("%-14s %5d  " % (enc, st["n"]) + "  ".join(cells))
    cells = ["%5.1f%% / %5.1f%%" % (100 * total[s][0] / count, 100 * total[s][1] / count) for s in names]
    print("%-14s %5d  " % ("all", count) + "  ".join(cells))
    print("misses: " + os.path.join(build, "charset-misses.tsv"))


if __name__ == "__main__":
    main()
