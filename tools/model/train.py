#!/usr/bin/env python3
"""Trains the language model of the extra text rules from the pinned corpus.

    python3 tools/model/train.py [--manifest FILE] [--cache DIR] [--check]

Reads only the corpus manifest (tools/corpus/manifest.tsv) and the files it pins, from the cache
that tools/corpus/fetch.sh fills ($TARVOK_CORPUS_CACHE or ~/.cache/tarvok-corpus; a file of the manifest is
root/PACKAGE_VERSION/PATH there, and its sha256 must be the manifest's). The train split trains
the weights, the validation split calibrates the thresholds; the test split is not read.
Writes weights.tsv, thresholds.tsv and model.tsv in this folder; then run generate.py.

Everything is integer or exact decimal arithmetic over sorted inputs, so the same manifest gives
the same model byte for byte on any machine. With --check it trains into memory and compares
with the committed files (exit 1 on a difference); without a cache it says so and exits 0.
"""
import argparse
import decimal
import hashlib
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import generate  # noqa: E402  (the folder's reader and the feature version)

LINE_END, NOT_UTF8, FIRST_FEATURE = 0, 1, 2
UNNAMED_PROGRAM = "program-other"  # the class of program text the model does not name
# How the scorer decides; model.tsv carries these to the compiled table (kModel...).
REPEAT_MAX = 3            # a feature counts at most this often in a file
MIN_FEATURES = 12         # a class is chosen only after this many features counted
DECIDE_EVERY_LINES = 4    # the scan may stop every this many lines ...
DECISIVE_FACTOR = 1       # ... once a lead is this many times the one needed at the end
UNNAMED_LEAD = 20         # the lead prose and text without a named language need
FEATURES_KEPT = 1600      # rows of the weight table
SHARE_ONE = 1 << 32       # a feature's share of a file's features, in fixed point
SMOOTHING = decimal.Decimal("0.00001")  # added to every probability: unseen features cost a bound
WEIGHT_SCALE = 8          # weights are eighths of a nat
PRECISION = (99, 100)     # every named class is right this often on the validation split
THRESHOLD_FIRST, THRESHOLD_STEP, THRESHOLD_MAX = 8, 2, 400
# Labels the published rules give before the extra rules run (JSON): such text never reaches
# the model, so it does not calibrate it.
PUBLISHED_LABELS = {"application/json"}
FEATURE_SCAN_BYTES = 16384  # kFeatureScanBytes of src/extra/text/features.h


def read_classes():
    """Model classes in order, the corpus classes or labels that train each (a label, with its
    "/", picks files of a corpus class such as `generic` by their media type), and which of them
    are named."""
    header, rows = generate.read_tsv("classes.tsv")
    col = {name: i for i, name in enumerate(header)}
    classes = [r[col["class"]] for r in rows]
    corpus = {}
    for r in rows:
        for c in r[col["corpus"]].split(","):
            corpus[c] = r[col["class"]]
    named = {r[col["class"]] for r in rows if r[col["type"]] != "text/plain"}
    return classes, corpus, named


def read_manifest(path, cache):
    """(split, corpus class, label, local path) of every manifest row whose cached bytes are
    whole."""
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    col = {name: i for i, name in enumerate(lines[0])}
    rows, missing = [], 0
    for r in lines[1:]:
        local = os.path.join(cache, "root", f"{r[col['package']]}_{r[col['version']]}",
                             r[col["path"]].lstrip("/"))
        try:
            with open(local, "rb") as f:
                data = f.read()
        except OSError:
            missing += 1
            continue
        if hashlib.sha256(data).hexdigest() != r[col["sha256"]]:
            sys.exit(f"{local}: bytes differ from the manifest")
        rows.append((r[col["split"]], r[col["class"]], r[col["label"]], local))
    rows.sort()
    return rows, missing


def dump(paths):
    """The feature stream of each path, from src/extra/text/features.h itself."""
    with tempfile.TemporaryDirectory() as tmp:
        tool = os.path.join(tmp, "dump-features")
        subprocess.run(["g++", "-O2", "-std=c++17", "-I", os.path.join(TOP, "src"),
                        os.path.join(TOP, "tools", "extra", "dump-features.cpp"), "-o", tool],
                       check=True)
        out = subprocess.run([tool], input="\n".join(paths) + "\n", capture_output=True,
                             text=True, check=True).stdout
    streams = {}
    for line in out.splitlines():
        path, _, feats = line.partition("\t")
        streams[path] = [int(x) for x in feats.split()]
    return streams


RST_DIRECTIVE = re.compile(rb"^\.\. [\w:-]+::", re.M)


def fenced(path):
    """Whether a document has a fenced block ("```" lines at the start of a line, opened and
    closed) or a reStructuredText directive: the extra rules call such a document a document
    whatever the model says of its code (src/extra/text/dispatch.cpp), so the model's answer on
    it is never seen."""
    with open(path, "rb") as f:
        head = f.read(FEATURE_SCAN_BYTES)
    fences = sum(1 for line in head.split(b"\n") if line.startswith(b"```"))
    return fences >= 2 or RST_DIRECTIVE.search(head) is not None


def capped_counts(stream):
    counts = {}
    for h in stream:
        if h >= FIRST_FEATURE and counts.get(h, 0) < REPEAT_MAX:
            counts[h] = counts.get(h, 0) + 1
    return counts


def train_weights(classes, train):
    """Naive Bayes: for each kept feature, ln P(feature | class) for every class, where P is the
    feature's share of a file's (capped) features averaged over the class's files."""
    n = len(classes)
    sums, files = {}, [0] * n
    for ci, streams in train:
        files[ci] += 1
        counts = capped_counts(streams)
        total = sum(counts.values())
        for h, k in counts.items():
            sums.setdefault(h, [0] * n)[ci] += k * SHARE_ONE // total
    # P(feature | class) in units of 1 / SHARE_ONE, rounded down.
    probs = {h: [s[c] // files[c] if files[c] else 0 for c in range(n)] for h, s in sums.items()}
    smooth = int(SMOOTHING * SHARE_ONE)

    def rank(h):
        p = probs[h]
        bg = sum(p) // n
        # How far the feature sets one class apart from the average, exactly in integers.
        return max((x - bg) * (x - bg) // (bg + smooth) for x in p)

    kept = sorted(probs, key=lambda h: (-rank(h), h))[:FEATURES_KEPT]
    ctx = decimal.Context(prec=30, rounding=decimal.ROUND_HALF_EVEN)
    weights = {}
    for h in kept:
        row = []
        for x in probs[h]:
            p = ctx.add(ctx.divide(decimal.Decimal(x), decimal.Decimal(SHARE_ONE)), SMOOTHING)
            w = ctx.multiply(ctx.ln(p), decimal.Decimal(WEIGHT_SCALE))
            row.append(max(-127, min(0, int(w.to_integral_value(ctx.rounding)))))
        weights[h] = row
    return weights


def classify(stream, weights, thresholds, n, legacy_ok, unnamed):
    """The class the C++ scorer gives a feature stream (src/extra/text/program.cpp), or None."""
    score, seen, counted, lines, legacy = [0] * n, {}, 0, 0, False

    def decide(factor):
        if counted < MIN_FEATURES:
            return None
        best = max(range(n), key=lambda k: (score[k], -k))
        runner_up = max(score[k] for k in range(n) if k != best)
        lead = score[best] - runner_up
        need = (thresholds[best] or UNNAMED_LEAD) * factor
        return best if lead > 0 and lead * lead >= need * need * counted else None

    for h in stream:
        if h >= FIRST_FEATURE:
            row = weights.get(h)
            if row is None or seen.get(h, 0) >= REPEAT_MAX:
                continue
            seen[h] = seen.get(h, 0) + 1
            counted += 1
            score = [a + b for a, b in zip(score, row)]
        elif h == NOT_UTF8:
            legacy = True
        else:
            lines += 1
            if lines % DECIDE_EVERY_LINES == 0:
                got = decide(DECISIVE_FACTOR)
                if got is not None:
                    break
    else:
        got = decide(1)
    # Program text in a legacy encoding: never a language's name without a "#!" line.
    return unnamed if legacy and not legacy_ok and got is not None and thresholds[got] else got


def calibrate(classes, named, weights, validation):
    """The smallest threshold of each named class that keeps it right PRECISION of the time on
    the validation split: every class that falls short steps up, until none does."""
    n = len(classes)
    thresholds = [THRESHOLD_FIRST if c in named else 0 for c in classes]
    unnamed = classes.index(UNNAMED_PROGRAM)
    while True:
        said = [[0, 0] for _ in range(n)]  # [right, named] per class
        for truth, stream, legacy_ok in validation:
            got = classify(stream, weights, thresholds, n, legacy_ok, unnamed)
            if got is not None and classes[got] in named:
                said[got][1] += 1
                said[got][0] += got == truth
        short = [k for k, (r, t) in enumerate(said)
                 if t and r * PRECISION[1] < t * PRECISION[0] and thresholds[k] < THRESHOLD_MAX]
        if not short:
            return thresholds, said
        for k in short:
            thresholds[k] += THRESHOLD_STEP


def train(manifest, cache):
    classes, corpus, named = read_classes()
    rows, missing = read_manifest(manifest, cache)
    if missing:
        print(f"train: {missing} files of the manifest are not in the cache", file=sys.stderr)
    streams = dump([p for split, _, _, p in rows if split in ("train", "validation")])
    index = {c: i for i, c in enumerate(classes)}
    trainset, validation = [], []
    for split, cls, label, path in rows:
        if path not in streams:
            continue
        model_class = corpus.get(cls, corpus.get(label))
        if split == "train" and model_class is not None:
            trainset.append((index[model_class], streams[path]))
        elif split == "validation" and label not in PUBLISHED_LABELS and not (
                label in ("text/markdown", "text/x-rst") and fenced(path)):
            # Every text of the split counts, those of no class as text that no language owns.
            truth = index[model_class] if model_class is not None else -1
            with open(path, "rb") as f:
                legacy_ok = f.read(2) == b"#!"
            validation.append((truth, streams[path], legacy_ok))
    weights = train_weights(classes, trainset)
    thresholds, said = calibrate(classes, named, weights, validation)
    for k, c in enumerate(classes):
        if c in named:
            r, t = said[k]
            print(f"{c:14s} threshold {thresholds[k]:4d}  validation: {r}/{t} right",
                  file=sys.stderr)
    with open(manifest, "rb") as f:
        manifest_sha = hashlib.sha256(f.read().replace(b"\r\n", b"\n")).hexdigest()
    return write_files(classes, named, weights, thresholds, said, manifest_sha, len(trainset),
                       len(validation))


def write_files(classes, named, weights, thresholds, said, manifest_sha, n_train, n_val):
    files = {}
    files["weights.tsv"] = "hash\t" + "\t".join(classes) + "\n" + "".join(
        f"{h}\t" + "\t".join(map(str, weights[h])) + "\n" for h in sorted(weights))
    files["thresholds.tsv"] = "class\tthreshold\tvalidation_right\tvalidation_named\n" + "".join(
        f"{c}\t{thresholds[k]}\t{said[k][0]}\t{said[k][1]}\n"
        for k, c in enumerate(classes) if c in named)
    digest = hashlib.sha256((files["weights.tsv"] + files["thresholds.tsv"]).encode())
    files["model.tsv"] = "".join(f"{k}\t{v}\n" for k, v in [
        ("key", "value"),
        ("id", "text-" + digest.hexdigest()[:12]),
        ("features", generate.feature_version()),
        ("manifest", manifest_sha),
        ("train_files", n_train),
        ("validation_files", n_val),
        ("features_kept", len(weights)),
        ("repeat_max", REPEAT_MAX),
        ("min_features", MIN_FEATURES),
        ("decide_every_lines", DECIDE_EVERY_LINES),
        ("decisive_factor", DECISIVE_FACTOR),
        ("unnamed_lead", UNNAMED_LEAD),
    ])
    return files


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--manifest", default=os.path.join(TOP, "tools", "corpus", "manifest.tsv"))
    ap.add_argument("--cache", default=os.environ.get("TARVOK_CORPUS_CACHE") or
                    os.path.join(os.environ.get("XDG_CACHE_HOME") or
                                 os.path.join(os.path.expanduser("~"), ".cache"), "tarvok-corpus"))
    ap.add_argument("--check", action="store_true")
    a = ap.parse_args()
    if not os.path.isdir(os.path.join(a.cache, "root")):
        print(f"train: no corpus cache at {a.cache} (sh tools/corpus/fetch.sh fills it); "
              "retraining not checked", file=sys.stderr)
        sys.exit(0 if a.check else 1)
    files = train(a.manifest, a.cache)
    differ = []
    for name, text in files.items():
        path = os.path.join(HERE, name)
        if a.check:
            with open(path, encoding="utf-8") as f:
                if f.read() != text:
                    differ.append(name)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if differ:
        print("retraining from the corpus gives another " + ", ".join(differ), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
