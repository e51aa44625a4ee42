#!/usr/bin/env python3
"""Writes labels-formats.tsv: installed files of the font, PostScript/PDF, office and further
binary formats, each labelled by a check of its own bytes written from the formats' descriptions
(magic numbers, lengths, decoded starts), never by tarvok. File names only point at candidates;
a candidate whose bytes fail its check is left out. At most 40 files per format, spread evenly
over the sorted paths. Only files of the packages in packages-formats.txt are candidates, and
none of those packages may lend a fixture to the tests (tests/fixtures/extra/binary/README.md),
so that the measure is not taken on the files the readers were written against. Run by hand
after tools/accuracy/install.sh; the table is checked in."""
import bz2
import glob
import gzip
import lzma
import os
import re
import struct
import subprocess
import sys
import zipfile

PER_FORMAT = 40
HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES_README = os.path.join(HERE, "..", "..", "tests", "fixtures", "extra", "binary",
                               "README.md")


def listed_packages():
    with open(os.path.join(HERE, "packages-formats.txt")) as f:
        return [line.strip() for line in f if line.strip()]


def fixture_packages():
    """The packages named in the fixtures' README ("| fixture | package: path |")."""
    names = set()
    with open(FIXTURES_README) as f:
        for line in f:
            cells = [c.strip() for c in line.split("|")]
            if len(cells) > 2:
                m = re.match(r"([a-z0-9][a-z0-9.+-]+):", cells[2])
                if m:
                    names.add(m.group(1))
    return names


def owned_files(packages):
    files = set()
    for p in packages:
        out = subprocess.run(["dpkg", "-L", p], capture_output=True, text=True, check=True)
        files.update(line for line in out.stdout.splitlines() if line)
    return files


def head(path, n=4096):
    with open(path, "rb") as f:
        return f.read(n)


def tfm(path):
    b = head(path, 24)
    if len(b) < 24:
        return None
    v = struct.unpack(">12H", b)
    return "application/x-tex-tfm" if v[0] * 4 == os.path.getsize(path) and v[1] >= 2 else None


def type1(path):
    b = head(path, 64)
    if b[:2] == b"\x80\x01" and b[6:8] == b"%!":
        b = b[6:]
    return "application/x-font-type1" if re.match(rb"%!(PS-AdobeFont-1|FontType1)", b) else None


def bdf(path):
    return "application/x-font-bdf" if head(path, 16).startswith(b"STARTFONT 2.") else None


def pcf(path):
    return "application/x-font-pcf" if head(path, 4) == b"\x01fcp" else None


def psf(path):
    b = head(path, 4)
    ok = b[:2] == b"\x36\x04" or b == b"\x72\xb5\x4a\x86"
    return "application/x-font-linux-psf" if ok else None


def postscript(path):
    first = head(path, 256).split(b"\n", 1)[0].rstrip(b"\r")
    if re.match(rb"%!(PS-AdobeFont|FontType1)", first):
        return None
    return "application/postscript" if re.match(rb"%!($|[ \t]|PS($|[ \t-]))", first, re.I) else None


def pdf(path):
    return "application/pdf" if head(path, 5) == b"%PDF-" else None


def abiword(path):
    return "application/x-abiword" if b"<abiword" in head(path, 2048) else None


def gnumeric(path):
    try:
        with gzip.open(path) as f:
            text = f.read(2048)
    except OSError:
        return None
    # The root is a Workbook bound to either namespace Gnumeric has written.
    m = re.search(rb"<(\w+):Workbook\s[^>]*xmlns:\1=\"http://www\.(gnumeric\.org|gnome\.org/gnumeric)/",
                  text)
    return "application/x-gnumeric" if m else None


def zipped_mimetype(path):
    try:
        with zipfile.ZipFile(path) as z:
            name = z.read("mimetype").decode("ascii").strip()
    except (OSError, KeyError, zipfile.BadZipFile, UnicodeDecodeError):
        return None
    return name if name.startswith("application/vnd.oasis.opendocument.") else None


def rdata_in(magic, opener):
    def check(path):
        return rdata(path, magic, opener)
    return check


def rdata(path, magic, opener):
    if head(path, len(magic)) != magic:
        return None
    try:
        with opener(path) as f:
            start = f.read(5)
    except (OSError, EOFError, lzma.LZMAError):
        return None
    return "application/x-rdata" if re.match(rb"RD[ABX][23]\n", start) else None


def mail(path):
    block = head(path, 8192).replace(b"\r\n", b"\n").split(b"\n\n", 1)
    if len(block) < 2:
        return None
    names = set()
    for line in block[0].split(b"\n"):
        if line[:1] in (b" ", b"\t"):
            continue
        m = re.match(rb"([!-9;-~]+):", line)
        if not m:
            return None
        names.add(m.group(1).lower())
    ok = b"from" in names and names & {b"date", b"subject", b"to", b"message-id"}
    return "message/rfc822" if ok else None


def dif(path):
    lines = head(path, 64).replace(b"\r", b"").split(b"\n")
    return "application/x-dif" if lines[:2] == [b"TABLE", b"0,1"] else None


RDA = ["/usr/lib/R/site-library/*/data/*.rda", "/usr/lib/R/library/*/data/*.rda"]

# family, check, candidate globs
FORMATS = [
    ("fonts", tfm, ["/usr/share/texmf/fonts/tfm/**/*.tfm", "/usr/share/texlive/**/*.tfm"]),
    ("fonts", type1, ["/usr/share/fonts/**/*.pfb", "/usr/share/fonts/**/*.t1",
                      "/usr/share/groff/**/*.pfa", "/usr/share/texmf/fonts/type1/**/*.pfb",
                      "/usr/share/a2ps/**/*.pfa", "/usr/share/ogonkify/**/*.pfa"]),
    ("fonts", bdf, ["/usr/share/emacs/fonts/bdf/*.bdf", "/usr/share/fonts/**/*.bdf"]),
    ("fonts", pcf, ["/usr/share/fonts/**/*.pcf"]),
    ("fonts", psf, ["/usr/share/consolefonts/*.psf", "/usr/share/kbd/consolefonts/*.psf*"]),
    ("PostScript/PDF", postscript, ["/usr/share/ghostscript/**/*.ps", "/usr/share/groff/**/*.ps",
                                    "/usr/share/ghostscript/**/Resource/Init/*",
                                    "/usr/share/groff/**/devps/*", "/usr/share/a2ps/**/*.ps",
                                    "/usr/share/ogonkify/*.ps"]),
    ("PostScript/PDF", pdf, ["/usr/share/doc/**/*.pdf", "/usr/lib/R/**/*.pdf",
                             "/usr/share/R/**/*.pdf"]),
    ("office", abiword, ["/usr/share/abiword-*/templates/*.awt", "/usr/share/**/*.abw"]),
    ("office", gnumeric, ["/usr/share/doc/gnumeric-doc/examples/*.gnumeric",
                          "/usr/share/gnumeric/**/*.gnumeric"]),
    ("office", zipped_mimetype, ["/usr/share/**/*.od[tsgp]", "/usr/lib/R/**/*.od[tsgp]"]),
    # R data per compression, so that each has its share
    ("binary: more formats", rdata_in(b"\x1f\x8b", gzip.open), RDA),
    ("binary: more formats", rdata_in(b"\xfd7zXZ\x00", lzma.open), RDA),
    ("binary: more formats", rdata_in(b"BZh", bz2.open), RDA),
    ("binary: more formats", mail, ["/usr/lib/python3.11/test/test_email/data/msg_*.txt"]),
    ("binary: more formats", dif, ["/usr/lib/R/library/utils/misc/*.dif"]),
]


def spread(paths, k):
    if len(paths) <= k:
        return paths
    return [paths[i * len(paths) // k] for i in range(k)]


def main(out):
    packages = listed_packages()
    shared = sorted(set(packages) & fixture_packages())
    if shared:
        sys.exit("packages that lend fixtures cannot be measured on: " + ", ".join(shared))
    owned = owned_files(packages)
    rows = []
    for family, check, patterns in FORMATS:
        found = {}
        for pattern in patterns:
            for p in glob.glob(pattern, recursive=True):
                if p in owned and os.path.isfile(p) and not os.path.islink(p):
                    try:
                        label = check(p)
                    except OSError:
                        label = None
                    if label:
                        found[p] = label
        # the cap holds per labelled type, so a common type does not crowd out a rare one
        by_type = {}
        for p in sorted(found):
            by_type.setdefault(found[p], []).append(p)
        for label, paths in sorted(by_type.items()):
            rows += [(p, label, family) for p in spread(paths, PER_FORMAT)]
    with open(out, "w") as f:
        f.write("path\ttype\tfamily\talso\n")
        for p, label, family in rows:
            also = "application/x-font-tex-tfm" if label == "application/x-tex-tfm" else ""
            f.write(f"{p}\t{label}\t{family}\t{also}\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                            "labels-formats.tsv"))
