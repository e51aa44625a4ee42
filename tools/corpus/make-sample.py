#!/usr/bin/env python3
"""Copies a small sample of the test split into tools/corpus/sample/ (committed), for an
accuracy floor that needs no download.

    python3 tools/corpus/make-sample.py [--cache DIR]

Run after fetch.sh. Per label (text/plain per class), the files of the test split are taken in
the order of their sha256, those that fit in HEAD_MAX bytes first, and the first PER_LABEL
(PER_PLAIN for text/plain) from different packages are kept. A file longer than HEAD_MAX keeps
its head: the lines that fit in HEAD_MAX bytes (what the rules read of it comes first anyway).
The files are named by number only, so nothing but their bytes tells what they are;
labels.tsv gives each one's label, class and origin (package, version, path), and README.md
names the packages.
"""
import argparse
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
PER_LABEL = 2
PER_PLAIN = 5    # text/plain per class: the files that must keep their generic name
HEAD_MAX = 4096  # bytes


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cache", default=os.environ.get("TARVOK_CORPUS_CACHE",
                                                       os.path.join(TOP, "build", "corpus")))
    args = ap.parse_args()
    with open(os.path.join(HERE, "manifest.tsv")) as f:
        rows = [line.rstrip("\n").split("\t") for line in f][1:]
    groups = {}
    for r in rows:
        if r[6] == "test":
            key = f"{r[4]} ({r[5]})" if r[4] == "text/plain" else r[4]
            groups.setdefault(key, []).append(r)
    out_dir = os.path.join(HERE, "sample")
    os.makedirs(out_dir, exist_ok=True)
    for name in os.listdir(out_dir):
        if re.fullmatch(r"[0-9]+", name):
            os.remove(os.path.join(out_dir, name))
    def size(r):
        return os.path.getsize(os.path.join(args.cache, "root", f"{r[0]}_{r[1]}", r[2]))

    kept = []
    for key in sorted(groups):
        packages = set()
        want = PER_PLAIN if key.startswith("text/plain") else PER_LABEL
        for r in sorted(groups[key], key=lambda r: (size(r) > HEAD_MAX, r[3])):
            if len([k for k in kept if k[0] == key]) == want:
                break
            if r[0] in packages:
                continue
            with open(os.path.join(args.cache, "root", f"{r[0]}_{r[1]}", r[2]), "rb") as f:
                data = f.read()
            if len(data) > HEAD_MAX:
                cut = data.rfind(b"\n", 0, HEAD_MAX)
                data = data[:cut + 1] if cut > 0 else data[:HEAD_MAX]
            packages.add(r[0])
            kept.append((key, r, data))
    with open(os.path.join(out_dir, "labels.tsv"), "w") as labels:
        labels.write("file\tlabel\tclass\tpackage\tversion\tpath\thead\n")
        for i, (key, r, data) in enumerate(kept, 1):
            name = f"{i:02d}"
            with open(os.path.join(out_dir, name), "wb") as f:
                f.write(data)
            whole = "head" if len(data) < size(r) else "whole"
            labels.write("\t".join([name, r[4], r[5], r[0], r[1], r[2], whole]) + "\n")
    packages = sorted({r[0] for _, r, _ in kept})
    with open(os.path.join(out_dir, "README.md"), "w") as readme:
        readme.write(
            "# A sample of the corpus's test split\n\n"
            f"{len(kept)} files of the test split of `../manifest.tsv`, at most {PER_LABEL} per "
            f"label ({PER_PLAIN} per class\nof text/plain) and each from a separate package, "
            "written by `../make-sample.py`. Files longer\n"
            f"than {HEAD_MAX} bytes keep their first lines only (`head` in `labels.tsv`). Each "
            "file is as its\nDebian package ships it, under the package's own licence (see its\n"
            "`/usr/share/doc/PACKAGE/copyright`).\n\n"
            "Packages: " + ", ".join(packages) + ".\n")
    print(f"{len(kept)} files from {len(packages)} packages in {out_dir}")


if __name__ == "__main__":
    main()
