#!/usr/bin/python3
"""Writes tools/accuracy/labels-binary.tsv: installed files of the packages that
tools/accuracy/install.sh brings, each with the type its bytes show, for the binary families.

    /usr/bin/python3 tools/accuracy/make-labels-binary.py

Run once by hand after install.sh (the table is checked in; `make accuracy` only reads it), with
Debian's python3 and python3-icu: paths are ordered by the Unicode collation (ICU's root order),
so that the files kept for a class do not depend on the locale. It also writes
packages-binary.txt, the packages those files come from.

Every class below names where its files lie and a check of their bytes, written here on its own
from the formats' descriptions (no code of tarvok): a candidate whose bytes fail the check is
left out, never relabelled. Each class keeps at most CAP files, spread evenly over the sorted
paths, so that no single format outweighs the others. `also` lists other names in use for the
same format (`file` says font/sfnt for TrueType), which count as right for every answerer.
"""
import os
import re
import subprocess
import sys

import icu

HERE = os.path.dirname(os.path.abspath(__file__))
CAP = 40
HEAD = 4096
COLLATOR = icu.Collator.createInstance(icu.Locale.getRoot())


def ordered(paths):
    return sorted(paths, key=COLLATOR.getSortKey)


def bytes_of(path):
    with open(path, "rb") as f:
        return f.read(HEAD)


def u16le(b, at):
    return b[at] | b[at + 1] << 8


def u32be(b, at):
    return int.from_bytes(b[at:at + 4], "big")


def u32le(b, at):
    return int.from_bytes(b[at:at + 4], "little")


def starts(b, hexes, at=0):
    m = bytes.fromhex(hexes)
    return len(b) >= at + len(m) and b[at:at + len(m)] == m


def ascii_at(b, at, s):
    return b[at:at + len(s)] == s.encode("latin-1")


def files_under(dirs, pattern=None):
    """Regular files under the folders whose names match `pattern`, none empty, one path per
    file behind links: of the paths to one file, the first in collation order. Links to folders
    are followed, but never into a folder the path has passed through already (/usr/bin/X11
    links to /usr/bin)."""
    if isinstance(dirs, str):
        dirs = [dirs]
    found = []
    for top in dirs:
        if not os.path.isdir(top):
            continue
        here = []
        stack = [(top, frozenset([os.path.realpath(top)]))]
        while stack:
            folder, passed = stack.pop()
            try:
                entries = os.listdir(folder)
            except OSError:
                continue
            for name in entries:
                path = os.path.join(folder, name)
                if os.path.isdir(path):
                    real = os.path.realpath(path)
                    if real not in passed:
                        stack.append((path, passed | {real}))
                elif pattern is None or re.search(pattern, name):
                    here.append(path)
        found += ordered(here)
    kept, seen = [], set()
    for f in found:
        if not os.path.isfile(f):
            continue
        real = os.path.realpath(f)
        if real in seen:
            continue
        seen.add(real)
        if os.path.getsize(f) > 0:
            kept.append(f)
    return kept


def dbf_check(b):
    if len(b) < 33 or b[0] not in (0x03, 0x83, 0x30, 0x8B, 0xF5):
        return False
    header = u16le(b, 8)
    return (header - 1) % 32 in (0, 263 % 32) and 0 < header <= len(b) and b[header - 1] == 0x0D


def pgp_check(b):
    # an old-format public key packet (tag 6) of version 4
    return len(b) > 4 and b[0] in (0x98, 0x99) and b[2 if b[0] == 0x98 else 3] == 4


def ico_check(b):
    return (starts(b, "00 00 01 00") and u16le(b, 4) >= 1 and len(b) >= 22
            and u32le(b, 18) >= 6 + 16 * u16le(b, 4))


EXTRA = "binary: extra formats"
PUBLISHED = "binary: published formats"
GENERIC = "binary: no name (kept generic)"
PY_TEST = "/usr/lib/python3.11/test"

CLASSES = [
    # --- formats the extra rules name
    ("application/x-terminfo", EXTRA, "application/x-terminfo2",
     lambda: files_under(["/usr/share/terminfo", "/lib/terminfo"]),
     lambda b: len(b) >= 12 and u16le(b, 0) in (0x011A, 0x021E)),
    ("application/x-gettext-translation", EXTRA, "",
     lambda: files_under(["/usr/share/locale", "/usr/share/locale-langpack"], r"\.mo$"),
     lambda b: starts(b, "DE 12 04 95") or starts(b, "95 04 12 DE")),
    ("application/x-bytecode.python", EXTRA, "",
     lambda: files_under(["/usr/lib/python3/dist-packages", "/usr/lib/python3.11"], r"\.pyc$"),
     lambda b: len(b) >= 17 and starts(b, "0D 0A", 2) and b[16] in (0x63, 0xE3)),
    ("application/x-java-jmod", EXTRA, "",
     lambda: files_under("/usr/lib/jvm", r"\.jmod$"),
     lambda b: starts(b, "4A 4D 01 00 50 4B 03 04")),
    ("application/x-gdbm", EXTRA, "",
     lambda: files_under("/var/cache/man", r"\.db$"),
     lambda b: starts(b, "CF 9A 57 13") or starts(b, "CD 9A 57 13") or starts(b, "CE 9A 57 13")),
    ("application/x-java-keystore", EXTRA, "",
     lambda: files_under("/etc/ssl/certs/java") + files_under("/usr/lib/jvm", r"^cacerts$"),
     lambda b: starts(b, "FE ED FE ED") and u32be(b, 4) in (1, 2)),
    ("application/pgp-keys", EXTRA, "",
     lambda: files_under("/usr/share/keyrings", r"\.gpg$") + ["/etc/apt/trusted.gpg"],
     pgp_check),
    ("application/x-dbf", EXTRA, "",
     lambda: files_under(["/usr/lib/R", "/usr/share/R"], r"\.dbf$"),
     dbf_check),
    ("image/x-portable-graymap", EXTRA, "image/x-portable-greymap",
     lambda: files_under([PY_TEST, "/usr/share/doc"], r"\.pgm$"),
     lambda b: ascii_at(b, 0, "P5")),
    ("image/x-portable-pixmap", EXTRA, "",
     lambda: files_under([PY_TEST, "/usr/share/doc"], r"\.ppm$"),
     lambda b: ascii_at(b, 0, "P6")),
    ("image/x-portable-bitmap", EXTRA, "",
     lambda: files_under([PY_TEST, "/usr/share/doc"], r"\.pbm$"),
     lambda b: ascii_at(b, 0, "P4")),

    # --- formats the published rules already name (the extra rules must leave them be)
    ("image/png", PUBLISHED, "",
     lambda: files_under(["/usr/share/doc", "/usr/share/icons", "/usr/share/pixmaps"], r"\.png$"),
     lambda b: starts(b, "89 50 4E 47 0D 0A 1A 0A")),
    ("image/jpeg", PUBLISHED, "",
     lambda: files_under(["/usr/share", "/usr/lib/R", PY_TEST], r"\.jpe?g$"),
     lambda b: starts(b, "FF D8 FF")),
    ("image/gif", PUBLISHED, "",
     lambda: files_under(["/usr/share", "/usr/lib/R", PY_TEST], r"\.gif$"),
     lambda b: ascii_at(b, 0, "GIF87a") or ascii_at(b, 0, "GIF89a")),
    ("image/vnd.microsoft.icon", PUBLISHED, "",
     lambda: files_under(["/usr/share", "/usr/lib/python3.11", "/usr/lib/R"], r"\.ico$"),
     ico_check),
    ("font/ttf", PUBLISHED, "font/sfnt",
     lambda: files_under(["/usr/share/fonts", "/usr/share/doc", "/usr/lib/R"], r"\.ttf$"),
     lambda b: starts(b, "00 01 00 00") and len(b) >= 6 and 1 <= (b[4] << 8 | b[5]) <= 64),
    ("font/otf", PUBLISHED, "application/vnd.ms-opentype",
     lambda: files_under(["/usr/share/fonts", "/usr/share/doc"], r"\.otf$"),
     lambda b: ascii_at(b, 0, "OTTO")),
    ("application/pdf", PUBLISHED, "",
     lambda: files_under(["/usr/share/doc", "/usr/lib/R"], r"\.pdf$"),
     lambda b: ascii_at(b, 0, "%PDF-")),
    ("application/gzip", PUBLISHED, "",
     lambda: files_under("/usr/share/doc", r"\.gz$"),
     lambda b: starts(b, "1F 8B 08")),
    ("application/java-archive", PUBLISHED, "",
     lambda: files_under(["/usr/share/java", "/usr/lib/jvm"], r"\.jar$"),
     lambda b: starts(b, "50 4B 03 04")),
    ("application/x-elf", PUBLISHED,
     "application/x-sharedlib,application/x-pie-executable,application/x-executable",
     lambda: files_under("/usr/bin"),
     lambda b: starts(b, "7F 45 4C 46")),

    # --- binary data with no name of its own: application/octet-stream must stay
    ("application/octet-stream", GENERIC, "",
     lambda: files_under(["/usr/share/icons", "/usr/local/share/icons"], r"^icon-theme\.cache$"),
     lambda b: starts(b, "00 01 00 00")),
    # glibc locale data: a magic number of 0x2003.... or 0x2005.... (little-endian)
    ("application/octet-stream", GENERIC, "",
     lambda: files_under("/usr/lib/locale/C.utf8", r"^LC_"),
     lambda b: len(b) >= 4 and b[3] == 0x20 and b[2] in (0x03, 0x05, 0x09)),
    # R's lazy-load databases: a 4-byte length, then a zlib stream
    ("application/octet-stream", GENERIC, "",
     lambda: files_under("/usr/lib/R", r"\.rdb$"),
     lambda b: len(b) > 5 and b[4] == 0x78),
    # fontconfig's caches: 0xFC02FC04 (little-endian)
    ("application/octet-stream", GENERIC, "",
     lambda: files_under("/var/cache/fontconfig", r"\.cache-[0-9]+$"),
     lambda b: starts(b, "04 FC 02 FC")),
    ("application/octet-stream", GENERIC, "",
     lambda: files_under("/usr/lib/x86_64-linux-gnu/girepository-1.0", r"\.typelib$"),
     lambda b: ascii_at(b, 0, "GOBJ\nMETADATA\r\n\x1a")),
    # the dynamic linker's cache, the iconv module cache (0x20010324), the MIME cache 1.2
    ("application/octet-stream", GENERIC, "",
     lambda: (["/etc/ld.so.cache"] + files_under("/usr/lib/x86_64-linux-gnu/gconv", r"\.cache$")
              + files_under("/usr/share/mime", r"^mime\.cache$")),
     lambda b: ascii_at(b, 0, "glibc-ld.so.cache") or starts(b, "24 03 01 20")
     or starts(b, "00 01 00 02")),
]


def passes(check, path):
    try:
        return bool(check(bytes_of(path)))
    except (OSError, IndexError):
        return False


def spread(paths):
    """At most CAP of the paths, evenly spaced over them, first and last included."""
    n = len(paths)
    if n <= CAP:
        return paths
    picks = []
    for k in range(CAP):
        i = round(k * (n - 1) / (CAP - 1))
        if i not in picks:
            picks.append(i)
    return [paths[i] for i in picks]


def main():
    rows = []
    for type_, family, also, files, check in CLASSES:
        kept = spread([p for p in ordered(files()) if passes(check, p)])
        if not kept:
            print(f"no files for {type_} ({family})", file=sys.stderr)
            continue
        rows += [(p, type_, family, also) for p in kept]
    with open(os.path.join(HERE, "labels-binary.tsv"), "w") as out:
        out.write("path\ttype\tfamily\talso\n")
        for row in rows:
            out.write("\t".join(row) + "\n")
    print(f"{len(rows)} labels written", file=sys.stderr)

    # The packages that ship the labelled files (through links resolved), for install.sh. Files
    # that Debian's own tools make at install time (byte-compiled Python, man-db's index, the
    # linker and iconv caches, icon caches) belong to no package; the packages whose scripts
    # make them follow the list.
    real = sorted({os.path.realpath(r[0]) for r in rows})
    found = subprocess.run(["dpkg", "-S"] + real, capture_output=True, text=True).stdout
    pkgs = set()
    for line in found.splitlines():
        for owner in line.split(": /")[0].split(", "):
            pkgs.add(owner.split(":")[0])
    pkgs = ordered(pkgs)
    made_at_install = ["python3", "man-db", "libc-bin", "gtk-update-icon-cache", "shared-mime-info"]
    with open(os.path.join(HERE, "packages-binary.txt"), "w") as out:
        for p in pkgs + [p for p in made_at_install if p not in pkgs]:
            out.write(p + "\n")
    print(f"{len(pkgs)} packages listed", file=sys.stderr)


if __name__ == "__main__":
    main()
