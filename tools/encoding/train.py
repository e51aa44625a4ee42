#!/usr/bin/env python3
"""Writes src/text/encoding_model.inc, the tables of the legacy encoding detector, from the UTF-8
text of the pinned Debian packages that tools/encoding/fetch.sh unpacks (translations in
iso-codes' message catalogues, translated manual pages). The text is encoded into each legacy
encoding here; it only trains. With --check, only compares with the committed file.

Single-byte encodings: every byte maps to a class (its lower-case letter when that letter is one
of the language group's most frequent, else rare letter, symbol, undefined or ASCII non-letter),
and the table holds the cost -log2 P(class pair) * kCostScale of adjacent classes, over the
pairs that hold a byte from 80 up (the only ones the detector weighs).
Multi-byte encodings: the most frequent two-byte characters, sorted, as a set.

Usage (from the project root): python3 tools/encoding/train.py [--check] [TRAIN_DIR]
"""
import gettext
import glob
import gzip
import math
import os
import re
import sys
import unicodedata

LETTER_CLASSES = 60          # classes 1..60: the most frequent lower-case letters
CLASS_BOUNDARY = 0           # ASCII non-letters: space, digits, punctuation, controls
CLASS_RARE = 61              # a letter outside the frequent ones
CLASS_SYMBOL = 62            # a byte from 80 up that is no letter (quotes, no-break space)
CLASS_UNDEFINED = 63         # a byte the encoding leaves unassigned or maps to a C1 control
CLASS_COUNT = 64
COST_SCALE = 8               # cost units per bit
COST_MAX = 255
MULTI_SET_SIZE = 1024        # frequent characters kept per multi-byte encoding, at most
MULTI_SET_MIN = 256          # fewer than this means the training text is missing
TEXT_LIMIT = 3_000_000       # characters of training text per language group at most

# WHATWG name, Python codec, training languages (locale names of the packages), and a penalty in
# cost units per pair for encodings seldom met, so that a near tie goes to the common one. An
# encoding may have a model per language: the text's language picks the closest.
WESTERN = ["de", "fr", "es", "it", "pt_BR", "nl", "da nb sv", "fi", "ca", "is", "cy ga", "et"]
CENTRAL = ["pl", "cs", "sk", "hu", "sl", "hr"]
SINGLE = (
    [("windows-1252", "cp1252", lang, 0) for lang in WESTERN] +
    [("windows-1250", "cp1250", lang, 0) for lang in CENTRAL] +
    [("ISO-8859-2", "iso8859_2", lang, 0) for lang in CENTRAL] +
    [
        ("macintosh", "mac_roman", "de fr es it pt_BR nl", 8),
        # The Latin parts that differ from windows-1252 in a few letters: told apart only where
        # the text holds them (oe, S and Z with caron; Welsh w and y with circumflex; Sami and
        # Greenlandic letters).
        # windows-1252 keeps a near tie, so these need no penalty of their own.
        ("ISO-8859-15", "iso8859_15", "fr", 0),
        ("ISO-8859-15", "iso8859_15", "et", 0),
        ("ISO-8859-14", "iso8859_14", "cy ga", 8),
        ("ISO-8859-10", "iso8859_10", "is kl", 8),
        ("ISO-8859-16", "iso8859_16", "ro", 4),
        ("ISO-8859-3", "iso8859_3", "eo mt", 8),
        ("windows-1251", "cp1251", "ru", 0),
        ("windows-1251", "cp1251", "uk", 0),
        ("windows-1251", "cp1251", "bg mk sr be", 0),
        ("KOI8-R", "koi8_r", "ru", 0),
        ("KOI8-U", "koi8_u", "uk", 0),
        ("IBM866", "cp866", "ru uk", 4),
        ("ISO-8859-5", "iso8859_5", "ru bg mk sr", 4),
        ("x-mac-cyrillic", "mac_cyrillic", "ru uk bg", 8),
        ("windows-1253", "cp1253", "el", 0),
        ("ISO-8859-7", "iso8859_7", "el", 0),
        ("windows-1254", "cp1254", "tr az", 0),
        ("windows-1255", "cp1255", "he", 0),
        ("ISO-8859-8", "iso8859_8", "he", 0),
        ("windows-1256", "cp1256", "ar fa ur", 0),
        ("ISO-8859-6", "iso8859_6", "ar", 0),
        ("windows-1257", "cp1257", "lt lv et", 0),
        ("ISO-8859-13", "iso8859_13", "lt lv et", 0),
        ("ISO-8859-4", "iso8859_4", "lt lv et", 8),
        ("windows-1258", "cp1258", "vi", 0),
        ("windows-874", "cp874", "th", 0),
    ])
# WHATWG name, Python codec, training languages, and the byte structure the detector validates
# it by (the enum Structure of the generated tables, in this order).
MULTI = [
    ("Shift_JIS", "cp932", "ja", "kShiftJis"),
    ("EUC-JP", "euc_jp", "ja", "kEucJp"),
    ("GBK", "gbk", "zh_CN", "kGbk"),
    ("Big5", "big5hkscs", "zh_TW zh_HK", "kBig5"),
    ("EUC-KR", "cp949", "ko", "kEucKr"),
]

TAG = re.compile(r"<[^>]*>|&[a-z]+;")
ROFF_ESCAPE = re.compile(r"\\(f[BIRP1-4]|f\(..|f\[[^]]*\]|s[-+]?\d|\(..|\[[^]]*\]|[&|^ e-])")


def mo_text(path):
    with open(path, "rb") as f:
        catalog = gettext.GNUTranslations(f)._catalog
    parts = []
    for key in sorted(catalog, key=str):
        if key == "":
            continue
        value = catalog[key]
        parts.append(value if isinstance(value, str) else str(value))
    return "\n".join(parts)


def man_text(path):
    with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
        lines = []
        for line in f:
            if line.startswith((".", "'")):
                line = line.split(" ", 1)[1] if " " in line and line[1:3] in ("SH", "SS", "TP", "IP", "B ", "I ") else ""
            lines.append(ROFF_ESCAPE.sub("", line))
    return "".join(lines)


def language_text(root, lang):
    files = sorted(glob.glob(os.path.join(root, "usr/share/locale", lang, "LC_MESSAGES", "*.mo")))
    texts = [mo_text(p) for p in files]
    man = sorted(glob.glob(os.path.join(root, "usr/share/man", lang, "man*", "*.gz")))
    for page in sorted(glob.glob(os.path.join(root, "usr/share/doc/debian/FAQ", lang, "*.html"))):
        with open(page, encoding="utf-8", errors="replace") as f:
            texts.append(TAG.sub(" ", f.read()))
    total = sum(len(t) for t in texts)
    for p in man:
        if total >= TEXT_LIMIT:
            break
        t = man_text(p)
        texts.append(t)
        total += len(t)
    return unicodedata.normalize("NFC", "\n".join(texts))


def group_text(root, langs):
    out = []
    per = TEXT_LIMIT // len(langs.split())
    for lang in langs.split():
        t = language_text(root, lang)
        if not t:
            sys.exit("encoding: no training text for " + lang + " under " + root)
        out.append(t[:per])
    return "\n".join(out)


def encode(text, codec):
    if codec == "cp1258":
        # Vietnamese in windows-1258 writes tone marks as combining characters.
        text = unicodedata.normalize("NFD", text)
        out = bytearray()
        for ch in text:
            try:
                out += ch.encode(codec)
            except UnicodeEncodeError:
                pass
        return bytes(out)
    return text.encode(codec, errors="ignore")


def byte_char(codec, b):
    try:
        c = bytes([b]).decode(codec)
    except UnicodeDecodeError:
        return None
    if len(c) != 1 or (0x80 <= ord(c) < 0xA0) or ord(c) < 0x20 and b >= 0x80:
        return None
    return c


def single_model(name, codec, data):
    chars = [byte_char(codec, b) for b in range(256)]
    lower_byte = list(range(256))
    for b in range(256):
        c = chars[b]
        if c is not None and c.isalpha() and c.lower() != c:
            try:
                lb = c.lower().encode(codec)
                if len(lb) == 1:
                    lower_byte[b] = lb[0]
            except UnicodeEncodeError:
                pass
    counts = [0] * 256
    for b in data:
        counts[lower_byte[b]] += 1
    letters = [b for b in range(256) if chars[b] is not None and chars[b].isalpha() and lower_byte[b] == b]
    letters.sort(key=lambda b: (-counts[b], b))
    rank = {b: i + 1 for i, b in enumerate(letters[:LETTER_CLASSES])}
    classes = []
    for b in range(256):
        c = chars[b]
        if b < 0x80 and not (c is not None and c.isalpha()):
            classes.append(CLASS_BOUNDARY)
        elif c is None:
            classes.append(CLASS_UNDEFINED)
        elif not c.isalpha():
            classes.append(CLASS_SYMBOL)
        else:
            classes.append(rank.get(lower_byte[b], CLASS_RARE))
    # Only the pairs the detector weighs: those with a byte from 80 up.
    pair = [0] * (CLASS_COUNT * CLASS_COUNT)
    for i in range(len(data) - 1):
        a, b = data[i], data[i + 1]
        if a >= 0x80 or b >= 0x80:
            pair[classes[a] * CLASS_COUNT + classes[b]] += 1
    total = sum(pair) + 0.5 * len(pair)
    costs = []
    for i, n in enumerate(pair):
        a, b = divmod(i, CLASS_COUNT)
        if CLASS_UNDEFINED in (a, b):
            costs.append(COST_MAX)
            continue
        bits = -math.log2((n + 0.5) / total)
        costs.append(min(COST_MAX, int(round(bits * COST_SCALE))))
    return classes, costs


def multi_model(codec, text):
    counts = {}
    for ch in text:
        if ord(ch) < 0x80:
            continue
        try:
            e = ch.encode(codec)
        except UnicodeEncodeError:
            continue
        if len(e) == 2:
            code = (e[0] << 8) | e[1]
            counts[code] = counts.get(code, 0) + 1
    top = sorted(counts, key=lambda k: (-counts[k], k))[:MULTI_SET_SIZE]
    return sorted(top)


def render(root):
    out = [
        "// Generated by tools/encoding/train.py from the pinned Debian packages of",
        "// tools/encoding/packages-train.txt. Do not edit.",
        f"constexpr int kClassCount = {CLASS_COUNT};",
        f"constexpr int kMultiSetMax = {MULTI_SET_SIZE};",
        f"constexpr int kCostScale = {COST_SCALE};  // cost units per bit",
        f"constexpr int kSingleModelCount = {len(SINGLE)};",
        f"constexpr int kMultiModelCount = {len(MULTI)};",
        "// The byte structure of each multi-byte encoding, which the detector validates.",
        "enum Structure { " + ", ".join(f"{m[3]} = {i}" for i, m in enumerate(MULTI)) + " };",
        "// A single-byte encoding: the class of every byte, and the cost of each pair of classes.",
        "struct SingleByteModel {",
        "  const char* name;",
        "  int penalty;  // cost units added per pair: the encoding is seldom met",
        "  uint8_t classes[256];",
        "  uint8_t costs[kClassCount * kClassCount];",
        "};",
        "// A multi-byte encoding: its byte structure, and its most frequent two-byte characters as",
        "// a set of bits indexed by the character's two bytes.",
        "constexpr int kMultiSetWords = 65536 / 64;",
        "struct MultiByteModel {",
        "  const char* name;",
        "  int structure;",
        "  int count;",
        "  uint64_t frequent[kMultiSetWords];",
        "};",
        "constexpr SingleByteModel kSingleModels[kSingleModelCount] = {",
    ]
    cache = {}
    for name, codec, langs, penalty in SINGLE:
        if langs not in cache:
            cache[langs] = group_text(root, langs)
        data = encode(cache[langs], codec)
        classes, costs = single_model(name, codec, data)
        out.append(f"    {{\"{name}\", {penalty},")
        out.append("     {" + ",".join(str(c) for c in classes) + "},")
        rows = []
        for r in range(CLASS_COUNT):
            rows.append("      " + ",".join(str(c) for c in costs[r * CLASS_COUNT:(r + 1) * CLASS_COUNT]) + ",")
        out.append("     {")
        out.extend(rows)
        out.append("     }},")
    out.append("};")
    out.append("constexpr MultiByteModel kMultiModels[kMultiModelCount] = {")
    for name, codec, langs, structure in MULTI:
        if langs not in cache:
            cache[langs] = group_text(root, langs)
        codes = multi_model(codec, cache[langs])
        if len(codes) < MULTI_SET_MIN:
            sys.exit(f"encoding: only {len(codes)} characters for {name}")
        out.append(f"    {{\"{name}\", {structure}, {len(codes)},")
        words = [0] * 1024
        for c in codes:
            words[c >> 6] |= 1 << (c & 63)
        out.append("     {")
        for i in range(0, len(words), 8):
            out.append("      " + ",".join(f"0x{w:X}u" if w else "0" for w in words[i:i + 8]) + ",")
        out.append("     }},")
    out.append("};")
    return "\n".join(out) + "\n"


def main():
    args = [a for a in sys.argv[1:] if a != "--check"]
    root = args[0] if args else "build/encoding/train"
    target = "src/text/encoding_model.inc"
    text = render(root)
    if "--check" in sys.argv:
        with open(target, encoding="utf-8") as f:
            if f.read() != text:
                sys.exit(target + " is out of date: run python3 tools/encoding/train.py")
    else:
        with open(target, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
