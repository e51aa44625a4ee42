#!/usr/bin/env python3
"""Keeps the labelled files that no training package lent: an accuracy figure must come from
packages the language model never saw.

    python3 tools/accuracy/held_out.py [--root /] < labels.tsv > kept.tsv

A row (path first, tab separated) is dropped when dpkg says the file belongs to a package that
lends files to the train or validation split of the pinned corpus (tools/corpus/manifest.tsv).
Files no package owns are kept. The count dropped goes to stderr.
"""
import argparse
import csv
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
MANIFEST = os.path.join(TOP, "tools", "corpus", "manifest.tsv")


def training_packages(manifest=MANIFEST):
    """Packages with a file in the train or validation split."""
    with open(manifest, newline="") as f:
        return {r["package"] for r in csv.DictReader(f, delimiter="\t")
                if r["split"] in ("train", "validation")}


def owners(root="/"):
    """Installed path -> the package dpkg says installed it (architecture qualifier dropped)."""
    info = os.path.join(root, "var", "lib", "dpkg", "info")
    owner = {}
    for name in sorted(os.listdir(info)):
        if name.endswith(".list"):
            package = name[:-len(".list")].split(":")[0]
            with open(os.path.join(info, name), errors="replace") as f:
                for line in f:
                    owner[line.rstrip("\n")] = package
    return owner


def predicate(root="/"):
    """A function telling whether an installed path (absolute, under root) is held out."""
    lent = training_packages()
    owner = owners(root)
    return lambda path: owner.get("/" + os.path.relpath(path, root)) not in lent


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default="/")
    a = ap.parse_args()
    keep = predicate(a.root)
    dropped = 0
    for line in sys.stdin:
        if keep(line.split("\t", 1)[0]):
            sys.stdout.write(line)
        else:
            dropped += 1
    print(f"{dropped} labelled files left out: their package trains the language model",
          file=sys.stderr)


if __name__ == "__main__":
    main()
