#!/usr/bin/env python3
"""Writes tools/accuracy/charset-labels.tsv: real files of the packages in packages-charset.txt
written in a legacy encoding, each with the Encoding Standard's name of that encoding.

A file's label comes from what its bytes or its package say of it (a Vim script's
"scriptencoding" line, a hunspell affix file's SET line, an Emacs coding cookie, the encoding in a
Vim tutor's name or, for tutors without one, the language's encoding in Vim's own tutor loader),
and is kept only when the bytes hold up: they decode without error in that encoding, they are
neither ASCII nor valid UTF-8, and the letters they decode to are of the script the encoding is
for. Usage (from the project root): python3 tools/accuracy/make-labels-charset.py [ROOT]
"""
import glob
import os
import re
import sys
import unicodedata

# Labels seen in the files that the Standard's table does not list, by what they mean there.
EXTRA_LABELS = {
    "cp932": "Shift_JIS", "cp936": "GBK", "cp950": "Big5", "latin1": "windows-1252",
    "latin2": "ISO-8859-2", "iso8859-9": "windows-1254", "iso9": "windows-1254",
    "euc": None, "sjis": "Shift_JIS", "cp737": None,
}
# Vim tutors without an encoding in their name: the encoding Vim's tutor loader gives them.
TUTOR_DEFAULT = {
    "ru": "KOI8-R", "el": "ISO-8859-7", "cs": "ISO-8859-2", "sk": "ISO-8859-2",
    "hu": "ISO-8859-2", "hr": "ISO-8859-2", "pl": "ISO-8859-2", "ko": "EUC-KR",
    "eo": "ISO-8859-3",
}
TUTOR_EUC = {"ja": "EUC-JP", "zh": "GBK", "ko": "EUC-KR"}
CODECS = {
    "windows-1252": "cp1252", "windows-1250": "cp1250", "windows-1251": "cp1251",
    "windows-1253": "cp1253", "windows-1254": "cp1254", "windows-1255": "cp1255",
    "windows-1256": "cp1256", "windows-1257": "cp1257", "windows-1258": "cp1258",
    "windows-874": "cp874", "ISO-8859-2": "iso8859_2", "ISO-8859-3": "iso8859_3",
    "ISO-8859-4": "iso8859_4", "ISO-8859-5": "iso8859_5", "ISO-8859-6": "iso8859_6",
    "ISO-8859-7": "iso8859_7", "ISO-8859-8": "iso8859_8", "ISO-8859-10": "iso8859_10",
    "ISO-8859-13": "iso8859_13", "ISO-8859-14": "iso8859_14", "ISO-8859-15": "iso8859_15",
    "ISO-8859-16": "iso8859_16", "KOI8-R": "koi8_r", "KOI8-U": "koi8_u", "IBM866": "cp866",
    "x-mac-cyrillic": "mac_cyrillic", "macintosh": "mac_roman", "Shift_JIS": "cp932",
    "EUC-JP": "euc_jp", "ISO-2022-JP": "iso2022_jp", "GBK": "gbk", "gb18030": "gb18030",
    "Big5": "big5hkscs", "EUC-KR": "cp949", "UTF-8": "utf-8", "UTF-16LE": "utf-16-le",
    "UTF-16BE": "utf-16-be",
}
SCRIPT = {
    "windows-1251": "CYRILLIC", "KOI8-R": "CYRILLIC", "KOI8-U": "CYRILLIC", "IBM866": "CYRILLIC",
    "ISO-8859-5": "CYRILLIC", "x-mac-cyrillic": "CYRILLIC", "windows-1253": "GREEK",
    "ISO-8859-7": "GREEK", "windows-1255": "HEBREW", "ISO-8859-8": "HEBREW",
    "windows-1256": "ARABIC", "ISO-8859-6": "ARABIC", "windows-874": "THAI",
    "Shift_JIS": "CJK HIRAGANA KATAKANA", "EUC-JP": "CJK HIRAGANA KATAKANA", "GBK": "CJK",
    "gb18030": "CJK", "Big5": "CJK", "EUC-KR": "HANGUL CJK",
}
READ_LIMIT = 65536  # what sniff_files() reads by default


def standard_labels(root_dir):
    table = {}
    with open(os.path.join(root_dir, "tools/encoding-labels.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or line.startswith("label\t"):
                continue
            label, name = line.rstrip("\n").split("\t")
            table[label] = name
    return table


def canonical(labels, label):
    label = label.strip().lower()
    if label in EXTRA_LABELS:
        return EXTRA_LABELS[label]
    return labels.get(label)


def holds_up(data, name):
    codec = CODECS.get(name)
    if codec is None or all(b < 0x80 for b in data):
        return False
    try:
        data.decode("utf-8")
        return False
    except UnicodeDecodeError:
        pass
    try:
        text = data.decode(codec)
    except UnicodeDecodeError:
        return False
    letters = [c for c in text if ord(c) >= 0x80 and c.isalpha()]
    if not letters:
        return False
    scripts = SCRIPT.get(name, "LATIN").split()
    fit = sum(1 for c in letters if unicodedata.name(c, "").split(" ")[0] in scripts)
    return fit * 10 >= len(letters) * 9


def claimed(root, path, head, labels):
    base = os.path.basename(path)
    m = re.search(rb"^scriptencoding\s+(\S+)", head, re.M)
    if "/vim" in path and m:
        return canonical(labels, m.group(1).decode("ascii")), "scriptencoding"
    m = re.search(rb"coding:\s*([-\w]+)", head[:200])
    if "/skk/" in path and m:
        return canonical(labels, m.group(1).decode("ascii")), "coding cookie"
    if "/hunspell/" in path:
        aff = re.sub(r"\.dic$", ".aff", path)
        with open(os.path.join(root, aff.lstrip("/")), "rb") as f:
            m = re.search(rb"^SET\s+(\S+)", f.read(4096), re.M)
        if m:
            return canonical(labels, m.group(1).decode("ascii").replace("ISO8859", "ISO-8859")), "SET line"
    if "/tutor/" in path and base.startswith("tutor."):
        parts = base.split(".")
        lang = parts[1]
        if len(parts) == 3:
            if parts[2] == "euc":
                return TUTOR_EUC.get(lang), "tutor name"
            return canonical(labels, parts[2]), "tutor name"
        if len(parts) == 2:
            return TUTOR_DEFAULT.get(lang, "windows-1252"), "tutor loader"
    return None, None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "/"
    project = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    labels = standard_labels(project)
    patterns = ["usr/share/vim/vim*/lang/*.vim", "usr/share/vim/vim*/keymap/*.vim",
                "usr/share/vim/vim*/tutor/tutor.*", "usr/share/skk/SKK-JISYO.*",
                "usr/share/hunspell/*.aff", "usr/share/hunspell/*.dic"]
    rows = []
    for pattern in patterns:
        for full in sorted(glob.glob(os.path.join(root, pattern))):
            if os.path.islink(full) or not os.path.isfile(full):
                continue
            path = "/" + os.path.relpath(full, root)
            with open(full, "rb") as f:
                head = f.read(READ_LIMIT)
            name, how = claimed(root, path, head, labels)
            if name and holds_up(head, name):
                rows.append((path, name, how))
    out = os.path.join(project, "tools/accuracy/charset-labels.tsv")
    with open(out, "w", encoding="utf-8") as f:
        f.write("path\tencoding\tlabelled_by\n")
        for row in rows:
            f.write("\t".join(row) + "\n")
    print(f"{len(rows)} files labelled", file=sys.stderr)


if __name__ == "__main__":
    main()
