#!/usr/bin/env python3
"""Scores the answers on the corpus's test split: per label precision and recall, strict accuracy
and the generic files given a specific wrong name, for each answerer side by side.

    corpus_report.py FILES_TSV ALIASES_TSV MISSES_OUT ANSWERER=ANSWERS_TSV ...

FILES_TSV is fetch.sh's files.tsv (path, label, class, split); only rows of the test split
count. Each ANSWERS_TSV has lines "path TAB type"; the answerer "tarvok" has sniff_paths's
columns (path, type with the extra rules, type with the published rules alone), scored as
"extra=TRUE" and "extra=FALSE". An answer counts when it is
the label, after the other spellings of the same format in ALIASES_TSV are read as the names
tarvok uses; the same table serves every answerer.
"""
import sys

GENERIC = {"text/plain", "application/octet-stream"}


def read_tsv(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def main():
    files_tsv, aliases_tsv, misses_out = sys.argv[1:4]
    aliases = {r[0]: r[1] for r in read_tsv(aliases_tsv)
               if len(r) == 2 and not r[0].startswith("#")}
    rows = [r for r in read_tsv(files_tsv) if r[3] == "test"]
    answerers = []
    for arg in sys.argv[4:]:
        name, path = arg.split("=", 1)
        table = read_tsv(path)
        if name == "tarvok":
            answerers.append(("extra=TRUE", {r[0]: r[1] for r in table}))
            answerers.append(("extra=FALSE", {r[0]: r[2] for r in table}))
        else:
            answerers.append((name, {r[0]: r[1] for r in table}))

    def norm(t):
        t = (t or "NA").split(";")[0].strip().lower()
        return aliases.get(t, t)

    # Rows of the table: each label, text/plain apart for its classes.
    def key(r):
        return f"{r[1]} ({r[2]})" if r[1] in GENERIC else r[1]

    keys = sorted({key(r) for r in rows})
    names = [a[0] for a in answerers]
    head = f"{'label (class)':34} {'files':>5}" + "".join(f"  {n[:15]:>15}" for n in names)
    print("per label: precision / recall (precision counts every answer of that type)")
    print(head)
    score = {n: {"ok": 0, "gen": {}, "gen_wrong": {}} for n in names}
    with open(misses_out, "w") as misses:
        per = {}
        for name, answers in answerers:
            said = {}
            right = {}
            for r in rows:
                a = norm(answers.get(r[0]))
                said[a] = said.get(a, 0) + 1
                if a == r[1]:
                    right[key(r)] = right.get(key(r), 0) + 1
                    score[name]["ok"] += 1
                else:
                    misses.write(f"{r[2]}\t{r[1]}\t{name}\t{a}\t{r[0]}\n")
                if r[1] in GENERIC:
                    gen, wrong = score[name]["gen"], score[name]["gen_wrong"]
                    gen[r[2]] = gen.get(r[2], 0) + 1
                    if a not in GENERIC:
                        wrong[r[2]] = wrong.get(r[2], 0) + 1
            per[name] = (said, right)
    for k in keys:
        label = k.split(" ")[0]
        n = sum(1 for r in rows if key(r) == k)
        cells = []
        for name in names:
            said, right = per[name]
            total_right = sum(v for kk, v in right.items() if kk.split(" ")[0] == label)
            p = f"{100 * total_right / said[label]:.0f}" if said.get(label) else "-"
            cells.append(f"{p:>5} / {100 * right.get(k, 0) / n:5.1f}")
        print(f"{k[:34]:34} {n:5d}" + "".join(f"  {c:>15}" for c in cells))
    total = len(rows)
    print(f"{'strict accuracy':34} {total:5d}" + "".join(
        f"  {100 * score[n]['ok'] / total:14.1f}%" for n in names))
    # Program text: the files of a language, named or not (prose and data apart).
    program = [r for r in rows if r[2] not in ("prose", "generic")]
    cells = []
    for name, answers in answerers:
        ok = sum(1 for r in program if norm(answers.get(r[0])) == r[1])
        cells.append(f"  {100 * ok / max(len(program), 1):14.1f}%")
    print(f"{'program text accuracy':34} {len(program):5d}" + "".join(cells))
    # Files labelled text/plain given a specific name, in all and per class.
    classes = sorted(score[names[0]]["gen"]) if names else []
    for cl in [None] + classes:
        gen = sum(v for c, v in score[names[0]]["gen"].items() if cl in (None, c))
        title = f"  of them {cl}" if cl else "generic given a specific name"
        cells = []
        for n in names:
            wrong = sum(v for c, v in score[n]["gen_wrong"].items() if cl in (None, c))
            cells.append(f"  {wrong:>7d} ({100 * wrong / max(gen, 1):4.1f}%)")
        print(f"{title[:34]:34} {gen:5d}" + "".join(cells))


if __name__ == "__main__":
    main()
