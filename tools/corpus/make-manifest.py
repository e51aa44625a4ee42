#!/usr/bin/env python3
"""Chooses the files of the text corpus from Debian packages and writes tools/corpus/manifest.tsv.

    python3 tools/corpus/make-manifest.py [--cache DIR] [--no-download] [--pin]

Run by hand when the corpus should change (the manifest is committed; everyone else only fetches
it with fetch.sh). It downloads the current version of every package in packages.txt with
`apt-get download`, unpacks each with `dpkg-deb -x`, and labels the files it can label from their
own bytes and their place in their package: the suffix or name a package gives a file, a look at
its first lines (a "#!" line, the marks of the language), never a detector's answer. Files it
cannot label with confidence are left out, never guessed.

Each (package, class) pair keeps at most PER_PACKAGE files, spread evenly over its sorted paths,
so no package dominates a class. Identical contents are kept once. Packages go to the train,
validation or test split whole: in an order fixed by a hash of the package name, each package
joins the split that is furthest below its share of the class the package matters most to, so
every class is spread over the three splits and the result depends on nothing but the files.
"""
import argparse
import glob
import hashlib
import os
import re
import subprocess
import sys
import tomllib
import json

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))

PER_PACKAGE = 20          # files of one class from one package
MIN_SIZE = 128            # bytes: shorter files say too little to label
MAX_SIZE = 1 << 20        # bytes: larger files are mostly data or generated
HEAD = 65536              # what a sniffer reads; labels look at no more
LONG_LINE = 1000          # a line longer than this marks minified or generated text
SPLITS = [("train", 0.6), ("validation", 0.2), ("test", 0.2)]



def read_class_labels():
    """class -> the labels its files may carry, the first its own type, from the language
    model's classes (tools/model/classes.tsv): the model's languages, then the text it must leave
    as text/plain ("program-other", "prose")."""
    with open(os.path.join(TOP, "tools", "model", "classes.tsv"), encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    col = {name: i for i, name in enumerate(rows[0])}
    return {r[col["class"]]: r[col["labels"]].split(",") for r in rows[1:]}


CLASS_LABELS = read_class_labels()
TYPES = {c: labels[0] for c, labels in CLASS_LABELS.items()}
# Kinds whose label is another of their class's labels: C++ files train C, csh scripts shell.
SUB_KINDS = {"c++": ("c", "text/x-c++"), "csh": ("shell", "application/x-csh")}
assert all(label in CLASS_LABELS[c] for c, label in SUB_KINDS.values())
GENERIC_TYPES = {"csv": "text/csv", "markdown": "text/markdown", "rst": "text/x-rst",
                 "json": "application/json", "yaml": "application/yaml",
                 "toml": "application/toml"}

SUFFIX = {
    ".c": "c", ".h": "c", ".cc": "c++", ".cpp": "c++", ".cxx": "c++", ".hpp": "c++",
    ".hh": "c++", ".hxx": "c++", ".py": "python", ".R": "r", ".r": "r", ".rb": "ruby",
    ".pl": "perl", ".pm": "perl", ".php": "php", ".js": "javascript", ".mjs": "javascript",
    ".cjs": "javascript", ".go": "go", ".el": "lisp", ".lisp": "lisp", ".lsp": "lisp",
    ".scm": "lisp", ".rkt": "lisp", ".ss": "lisp", ".css": "css", ".sql": "sql",
    ".mk": "makefile", ".s": "asm", ".S": "asm", ".asm": "asm", ".tcl": "tcl", ".m4": "m4",
    ".awk": "awk", ".f": "fortran", ".for": "fortran", ".f77": "fortran", ".f90": "fortran",
    ".f95": "fortran", ".f03": "fortran", ".f08": "fortran", ".F": "fortran",
    ".F90": "fortran", ".bat": "batch", ".cmd": "batch", ".lua": "lua", ".erl": "erlang",
    ".hrl": "erlang", ".sh": "shell", ".bash": "shell", ".csh": "csh",
    ".rs": "rust", ".ml": "ocaml", ".mli": "ocaml", ".cmake": "cmake",
    # languages and configuration formats without a catalogue name
    ".d": "d", ".di": "d",
    ".pyx": "cython", ".pxd": "cython", ".pxi": "cython", ".gp": "gnuplot",
    ".gnu": "gnuplot", ".plt": "gnuplot", ".dem": "gnuplot", ".vim": "vim", ".ini": "ini",
    ".cnf": "ini", ".desktop": "desktop", ".service": "systemd", ".socket": "systemd",
    ".timer": "systemd", ".target": "systemd", ".path": "systemd", ".mount": "systemd",
    ".properties": "properties", ".afm": "afm", ".sexp": "sexp",
    ".csv": "csv", ".md": "markdown", ".rst": "rst", ".json": "json", ".yaml": "yaml",
    ".yml": "yaml", ".toml": "toml",
}
PROGRAM_OTHER = {"d", "cython", "gnuplot", "vim", "ini", "desktop", "systemd", "properties",
                 "afm", "sexp"}
NAMES = {"Makefile": "makefile", "GNUmakefile": "makefile", "makefile": "makefile",
         "CMakeLists.txt": "cmake", "dune-package": "sexp", "dune": "sexp",
         "dune-project": "sexp"}
PROSE_NAMES = re.compile(r"^(README|NEWS|TODO|AUTHORS|THANKS|BUGS|CHANGES|HISTORY|CREDITS|"
                         r"COPYING|LICENSE|LICENCE|copyright|ChangeLog|INSTALL|FAQ|TUTORIAL)"
                         r"([._-][A-Za-z0-9]+)?(\.txt)?$")
INTERPRETERS = [
    (re.compile(r"^(ba|da|k|z)?sh$"), "shell"), (re.compile(r"^t?csh$"), "csh"),
    (re.compile(r"^python[0-9.]*$"), "python"), (re.compile(r"^perl[0-9.]*$"), "perl"),
    (re.compile(r"^ruby[0-9.]*$"), "ruby"), (re.compile(r"^Rscript$"), "r"),
    (re.compile(r"^(tclsh|wish|expect)[0-9.]*$"), "tcl"), (re.compile(r"^lua[0-9.]*$"), "lua"),
    (re.compile(r"^[gmn]?awk$"), "awk"), (re.compile(r"^php[0-9.]*$"), "php"),
    (re.compile(r"^(node|nodejs)$"), "javascript"), (re.compile(r"^make$"), "makefile"),
    (re.compile(r"^escript$"), "erlang"),
]

# Where a package's files of a suffix are known to be something else, or are not its content.
SKIP_PATHS = re.compile(r"(/\.git/|/node_modules/.*/test/fixtures/|/testdata/|/fixtures?/|"
                        r"\.min\.(js|css)$|/vendor/.*\.min\.)")

C_MARK = re.compile(rb"^\s*(#\s*(include|define|ifn?def|if|pragma)\b|typedef\b|struct\s+\w+|"
                    rb"(static|extern|const|unsigned|int|void|char)\b.*[;{(])", re.M)
CPP_MARK = re.compile(rb"^\s*(namespace\s+[\w:]+\s*\{|template\s*<|class\s+\w+[^;]*\{|"
                      rb"using\s+namespace\b|(public|private|protected)\s*:)|std::", re.M)
FORTRAN_MARK = re.compile(rb"^[ \t0-9]*(subroutine|program|module|function|integer|real|"
                          rb"implicit|parameter|end\s*(do|if|subroutine|module)?)\b", re.M | re.I)
PERL_MARK = re.compile(rb"^\s*(use\s+[\w:]+|package\s+[\w:]+;|sub\s+\w+|my\s+[$@%]|1;)", re.M)
PROLOG_MARK = re.compile(rb"^:-\s", re.M)
D_MARK = re.compile(rb"^\s*(module|import)\s+[\w.]+\s*[;:]", re.M)
BATCH_MARK = re.compile(rb"^\s*(@?echo\b|rem\b|set\s+\w+=|goto\b|if\s+(not\s+)?exist\b|"
                        rb"setlocal\b|@)", re.M | re.I)
ASM_MARK = re.compile(rb"^\s*(\.\w+|[A-Za-z_.$][\w.$]*:|TEXT\b|#include|[a-z]{2,6}[lqwb]?\s+"
                      rb"[%$\w])", re.M)
SQL_MARK = re.compile(rb"\b(CREATE|SELECT|INSERT|ALTER|DROP|UPDATE|DELETE|BEGIN|GRANT|SET|"
                      rb"COMMENT)\b", re.I)
AFM_MARK = re.compile(rb"^StartFontMetrics")
SYSTEMD_MARK = re.compile(rb"^\[(Unit|Service|Socket|Timer|Install|Path|Mount)\]", re.M)
DESKTOP_MARK = re.compile(rb"^\[Desktop Entry\]", re.M)
INI_MARK = re.compile(rb"^\s*(\[[^\]\n]+\]|[;#]|[\w.\-]+\s*=)", re.M)
SEXP_MARK = re.compile(rb"^\s*\(")
EXEC_TRICK = re.compile(rb"^\s*exec\s+(\S+)\s+\"\$0\"", re.M)
JS_PREPROCESSED = re.compile(rb"^#(if|ifdef|ifndef|include|else|endif|define)\b", re.M)
GNUPLOT_MARK = re.compile(rb"^\s*(set|plot|splot|replot|unset|reset)\b", re.M)

MARKUP = re.compile(rb"<(html|!doctype|\?xml|head|body|p|div|table)\b", re.I)
MARKUP_SUFFIXES = {".html", ".htm", ".xml", ".xhtml", ".sgml", ".tex", ".ps", ".eps", ".svg"}
# Text in a legacy encoding that packages ship as prose (Japanese, Chinese, Korean, ...).
LEGACY_PROSE = re.compile(r"(/test/cjkencodings/|/usr/share/doc/|/etc/tutorials/|"
                          r"/usr/share/emacs/[0-9.]+/etc/|/usr/share/games/fortunes/)")
# Fortune cookies: prose in many languages and encodings, one file a theme without a suffix.
FORTUNES = re.compile(r"/usr/share/games/fortunes/([a-z]{2}/)?[^./]+$")


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def utf8_ok(head):
    try:
        head.decode("utf-8")
        return True
    except UnicodeDecodeError as e:
        # A head cut inside a character is still UTF-8.
        return len(head) == HEAD and e.start >= len(head) - 3


def long_lines(head):
    return any(len(line) > LONG_LINE for line in head.split(b"\n"))


def lined_text(head):
    """Text in lines, with no control bytes: tells legacy-encoded text from raw data."""
    controls = sum(1 for b in head if (b < 0x20 and b not in b"\t\n\r\f") or b == 0x7F)
    return controls == 0 and head.count(b"\n") * 200 >= len(head)


def prose_like(head):
    text = head.decode("utf-8", "replace")
    letters = sum(ch.isalpha() or ch.isspace() for ch in text)
    if letters < 0.8 * len(text):
        return False
    lines = [l.rstrip() for l in text.split("\n") if l.strip()]
    code = sum(l.endswith((";", "{", "}", ")")) for l in lines)
    return len(lines) >= 3 and code <= 0.1 * len(lines)


def shebang_kind(head):
    if not head.startswith(b"#!"):
        return None
    line = head.split(b"\n", 1)[0][2:].decode("latin-1").split()
    if not line:
        return None
    prog = os.path.basename(line[0])
    if prog == "env" and len(line) > 1:
        rest = [w for w in line[1:] if not w.startswith("-")]
        prog = os.path.basename(rest[0]) if rest else ""
    for pattern, kind in INTERPRETERS:
        if pattern.match(prog):
            return kind
    return "unknown"


def markup(name, head):
    """A prose name on a document in markup (FAQ.html, copyright.rst.txt): not plain prose."""
    parts = name.split(".")[1:]
    return (any("." + p in MARKUP_SUFFIXES or p in ("rst", "md") for p in parts)
            or MARKUP.search(head) is not None)


def copyright_kept(rel):
    """Every package has a copyright file, mostly in one machine-readable layout; a fixed part
    of them is enough, so that they do not make up most of the prose."""
    return hashlib.sha256(rel.encode()).hexdigest()[0] in "0123"


def kind_of(rel, head):
    """The kind a file's name and bytes agree on, or None."""
    name = os.path.basename(rel)
    if SKIP_PATHS.search("/" + rel):
        return None
    ext = os.path.splitext(name)[1]
    bang = shebang_kind(head)
    by_name = NAMES.get(name) or SUFFIX.get(ext)
    if by_name is None and (name.startswith("Makefile.") and not name.endswith((".in", ".am"))):
        by_name = "makefile"
    if by_name is None and "/bash-completion/completions/" in "/" + rel:
        by_name = "shell"  # bash code without a "#!" line
    if bang == "shell" and EXEC_TRICK.search(b"\n".join(head.split(b"\n", 12)[:12])):
        # A shell line that hands the file to another interpreter ("exec wish "$0"", the trick
        # of Tcl and expect scripts): shell by its "#!" line, another language by the rest.
        return None
    if bang:
        if bang == "unknown":
            return None
        if by_name in (None, bang):
            return bang
        return None  # the name and the "#!" line disagree
    if by_name is None:
        if FORTUNES.search("/" + rel) and prose_like(head):
            return "prose"
        if name == "copyright" and not copyright_kept(rel):
            return None
        if PROSE_NAMES.match(name) and prose_like(head) and not markup(name, head):
            return "prose"
        return None
    return by_name


def check(kind, head):
    """Whether the first bytes look like the kind the name says; False drops the file."""
    if kind in ("c", "c++"):
        return C_MARK.search(head) is not None and b";" in head
    if kind == "perl":
        return PERL_MARK.search(head) is not None and PROLOG_MARK.search(head) is None
    if kind == "fortran":
        return FORTRAN_MARK.search(head) is not None
    if kind == "d":
        return D_MARK.search(head) is not None
    if kind == "batch":
        return BATCH_MARK.search(head) is not None
    if kind == "asm":
        return ASM_MARK.search(head) is not None
    if kind == "sql":
        return SQL_MARK.search(head) is not None
    if kind == "afm":
        return AFM_MARK.match(head) is not None
    if kind == "systemd":
        return SYSTEMD_MARK.search(head) is not None
    if kind == "desktop":
        return DESKTOP_MARK.search(head) is not None
    if kind == "ini":
        return INI_MARK.match(head.lstrip()) is not None
    if kind == "sexp":
        return SEXP_MARK.match(head) is not None
    if kind == "gnuplot":
        return GNUPLOT_MARK.search(head) is not None
    if kind == "javascript":
        # Templates with a preprocessor layer (#if, #include lines) are not JavaScript as such.
        return not long_lines(head) and JS_PREPROCESSED.search(head) is None
    if kind in ("css", "json"):
        return not long_lines(head)
    return True


def fortran_include(head):
    return len(FORTRAN_MARK.findall(head)) >= 4 and b";" not in head


def generic_ok(kind, data):
    try:
        if kind == "json":
            json.loads(data.decode("utf-8"))
        elif kind == "toml":
            tomllib.loads(data.decode("utf-8"))
        elif kind == "csv":
            lines = [l for l in data.decode("utf-8").splitlines() if l.strip()][:20]
            counts = {l.count(",") for l in lines}
            return len(lines) >= 3 and len(counts) == 1 and counts.pop() >= 1
    except (ValueError, UnicodeDecodeError):
        return False
    return True


def label_file(path, rel):
    """(label, class) for one unpacked file, or None."""
    size = os.path.getsize(path)
    if size < MIN_SIZE or size > MAX_SIZE:
        return None
    with open(path, "rb") as f:
        head = f.read(HEAD)
    if b"\0" in head:
        return None
    if not utf8_ok(head):
        ext = os.path.splitext(rel)[1]
        if (LEGACY_PROSE.search("/" + rel) and not head.startswith(b"#!")
                and ext not in SUFFIX and ext not in MARKUP_SUFFIXES
                and MARKUP.search(head) is None and lined_text(head)):
            return "text/plain", "prose"
        return None
    kind = kind_of(rel, head)
    if kind in ("c", None) and rel.endswith((".h", ".inc")) and fortran_include(head):
        kind = "fortran"  # Fortran headers (mpif.h, netcdf.inc) share the suffixes of C
    if kind is None or not check(kind, head):
        return None
    if kind == "c" and CPP_MARK.search(head):
        kind = "c++"
    if kind in SUB_KINDS:
        cls, label = SUB_KINDS[kind]
        return label, cls
    if kind in PROGRAM_OTHER:
        return "text/plain", "program-other"
    if kind in GENERIC_TYPES:
        if size > HEAD or not generic_ok(kind, head):
            return None
        return GENERIC_TYPES[kind], "generic"
    if kind == "prose":
        # A machine-readable copyright file says so in its first line: it has a name of its own.
        if DEBIAN_COPYRIGHT.match(head.split(b"\n", 1)[0].rstrip(b"\r")):
            return "text/vnd.debian.copyright", "prose"
        return "text/plain", "prose"
    return TYPES[kind], kind


DEBIAN_COPYRIGHT = re.compile(
    rb"^Format: *https?://www\.debian\.org/doc/packaging-manuals/copyright-format/1\.0/?\s*$")


def spread(items, n):
    """n items spread evenly over a sorted list."""
    if len(items) <= n:
        return items
    return [items[(i * len(items)) // n] for i in range(n)]


def download(cache, packages):
    debs = os.path.join(cache, "debs")
    os.makedirs(debs, exist_ok=True)
    have = {os.path.basename(p).split("_")[0] for p in glob.glob(os.path.join(debs, "*.deb"))}
    want = [p for p in packages if p not in have]
    if want:
        run(["apt-get", "download"] + want, cwd=debs)


def unpack(cache, deb):
    # apt names a download PACKAGE_VERSION_ARCH.deb, with an epoch's ':' written as %3a.
    package, version, _arch = os.path.basename(deb)[:-4].split("_")
    version = version.replace("%3a", ":")
    # Apart from fetch.sh's root/, which holds only the files of the manifest.
    root = os.path.join(cache, "full", f"{package}_{version}")
    if not os.path.isdir(root):
        os.makedirs(root + ".part", exist_ok=True)
        run(["dpkg-deb", "-x", deb, root + ".part"])
        os.rename(root + ".part", root)
    return package, version, root


def read_pinned(path):
    """package -> split of the packages a manifest already places."""
    pinned = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            header = f.readline().rstrip("\n").split("\t")
            col = {name: i for i, name in enumerate(header)}
            for line in f:
                r = line.rstrip("\n").split("\t")
                pinned[r[col["package"]]] = r[col["split"]]
    return pinned


def assign_splits(per_package, pinned=None):
    """package -> split; per_package maps a package to {class: file count}.

    Packages of `pinned` keep their split, so that a package added later moves none of them; the
    packages added join train or validation only, as the test split must stay unseen.

    A package is placed by the class it matters most to (the largest part of that class's files
    it brings): most packages bring one class that they were chosen for, and the classes with
    few packages are the ones whose spread over the splits needs care.
    """
    totals = {}
    for counts in per_package.values():
        for c, n in counts.items():
            totals[c] = totals.get(c, 0) + n
    have = {s: {} for s, _ in SPLITS}
    share = dict(SPLITS)
    pinned = pinned or {}
    order = sorted(per_package, key=lambda p: hashlib.sha256(p.encode()).hexdigest())
    result = {}
    for p in [p for p in order if p in pinned]:
        result[p] = pinned[p]
        for c, n in per_package[p].items():
            have[pinned[p]][c] = have[pinned[p]].get(c, 0) + n
    open_splits = [s for s, _ in SPLITS if not pinned or s != "test"]
    for p in [p for p in order if p not in pinned]:
        counts = per_package[p]
        main = max(sorted(counts), key=lambda c: counts[c] / totals[c])
        best = max(open_splits,
                   key=lambda s: ((share[s] * totals[main] - have[s].get(main, 0)) / share[s],
                                  share[s]))
        result[p] = best
        for c, n in counts.items():
            have[best][c] = have[best].get(c, 0) + n
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cache", default=os.environ.get("TARVOK_CORPUS_CACHE",
                                                       os.path.join(TOP, "build", "corpus")))
    ap.add_argument("--no-download", action="store_true")
    ap.add_argument("--out", default=os.path.join(HERE, "manifest.tsv"))
    ap.add_argument("--pin", action="store_true",
                    help="keep the split of every package the manifest already places")
    args = ap.parse_args()
    packages = []
    with open(os.path.join(HERE, "packages.txt")) as f:
        for line in f:
            packages += line.split("#", 1)[0].split()
    packages = sorted(set(packages))
    if not args.no_download:
        download(args.cache, packages)
    debs = {}
    for deb in sorted(glob.glob(os.path.join(args.cache, "debs", "*.deb"))):
        name = os.path.basename(deb).split("_")[0]
        if name in packages:
            debs[name] = deb  # the newest sorts last when several versions are cached
    missing = [p for p in packages if p not in debs]
    if missing:
        print("not downloaded:", " ".join(missing), file=sys.stderr)

    seen = set()
    rows = []
    for package in sorted(debs):
        package, version, root = unpack(args.cache, debs[package])
        found = {}
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames.sort()
            for name in sorted(filenames):
                path = os.path.join(dirpath, name)
                if os.path.islink(path) or not os.path.isfile(path):
                    continue
                rel = os.path.relpath(path, root)
                got = label_file(path, rel)
                if got:
                    found.setdefault(got[1] if got[1] != "generic" else got[0], []).append(
                        (rel, got))
        for key in sorted(found):
            kept = 0
            for rel, (label, cls) in spread(sorted(found[key]), PER_PACKAGE * 3):
                if kept == PER_PACKAGE:
                    break
                with open(os.path.join(root, rel), "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
                if digest in seen:
                    continue
                seen.add(digest)
                rows.append([package, version, rel, digest, label, cls])
                kept += 1

    per_package = {}
    for r in rows:
        counts = per_package.setdefault(r[0], {})
        counts[r[5]] = counts.get(r[5], 0) + 1
    splits = assign_splits(per_package, read_pinned(args.out) if args.pin else None)
    with open(args.out, "w") as out:
        out.write("package\tversion\tpath\tsha256\tlabel\tclass\tsplit\n")
        for r in rows:
            out.write("\t".join(r + [splits[r[0]]]) + "\n")
    summary = {}
    for r in rows:
        summary.setdefault(r[5], {}).setdefault(splits[r[0]], set()).add(r[0])
        summary[r[5]].setdefault("n_" + splits[r[0]], [0])[0] += 1
    print(f"{'class':16} {'train':>12} {'validation':>12} {'test':>12}   (files/packages)")
    for c in sorted(summary):
        cells = [f"{summary[c].get('n_' + s, [0])[0]}/{len(summary[c].get(s, ()))}"
                 for s, _ in SPLITS]
        print(f"{c:16} {cells[0]:>12} {cells[1]:>12} {cells[2]:>12}")
    print(f"{len(rows)} files from {len(per_package)} packages")


if __name__ == "__main__":
    main()
