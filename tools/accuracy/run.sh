#!/usr/bin/env bash
# `make accuracy`: strict accuracy per family on the labelled real files of every
# tools/accuracy/labels-*.tsv (columns path, type, family, also), for tarvok with the extra rules
# (extra=TRUE), with the published rules alone (extra=FALSE), for `file --mime-type` and for
# GLib's content-only guess, side by side from one run. An answer counts when it is the label's
# type or one of its `also` names, after corpus-aliases.tsv has read other spellings of the same
# format as tarvok's name (for every answerer alike).
# BUILD (default build/accuracy) holds the sniffer, the answers and misses.tsv.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tools/accuracy
build=${BUILD:-$root/build/accuracy}
mkdir -p "$build"

sh "$here/install.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j 2 > /dev/null

# The labels, without their header lines; text rows whose package trains the language model
# are left out (held_out.py); rows whose file is not on this machine are counted.
for f in "$here"/labels-*.tsv; do
  case $f in
    *-text.tsv) tail -n +2 "$f" | python3 "$here/held_out.py" ;;
    *) tail -n +2 "$f" ;;
  esac
done > "$build/labels.tsv"
: > "$build/paths.txt"
missing=0
while IFS=$'\t' read -r path _; do
  if [ -f "$path" ]; then printf '%s\n' "$path" >> "$build/paths.txt"; else missing=$((missing + 1)); fi
done < "$build/labels.tsv"

"$build/sniff_paths" < "$build/paths.txt" > "$build/tarvok.tsv"
xargs -d '\n' -a "$build/paths.txt" file -L --mime-type -N -F $'\t' -- |
  sed 's/\t */\t/' > "$build/file.tsv"
python_gi=${PYTHON_GI:-/usr/bin/python3}  # Debian's python3, the one python3-gi serves
"$python_gi" "$here/glib_guess.py" < "$build/paths.txt" > "$build/glib.tsv"
file --version | head -n 1
echo "GLib: content-only guess on the first 64 KiB; other spellings of a format read through corpus-aliases.tsv for every answerer"

awk -F'\t' -v missing="$missing" -v misses="$build/misses.tsv" '
  FILENAME == ARGV[1] { if ($0 !~ /^#/) alias[$1] = $2; next }
  FILENAME == ARGV[2] { on[$1] = $2; off[$1] = $3; next }
  FILENAME == ARGV[3] { fm[$1] = $2; next }
  FILENAME == ARGV[4] { gl[$1] = $2; next }
  !($1 in on) { next }
  function name(t) { return (t in alias) ? alias[t] : t }
  {
    ok[$2] = 1; n = split($4, alt, ","); for (i = 1; i <= n; i++) ok[alt[i]] = 1
    fam = $3; files[fam]++; total++
    if (name(on[$1]) in ok) { a[fam]++; ta++ } else print fam "\t" $2 "\textra=TRUE\t" on[$1] "\t" $1 > misses
    if (name(off[$1]) in ok) { b[fam]++; tb++ }
    if (name(fm[$1]) in ok) { c[fam]++; tc++ } else print fam "\t" $2 "\tfile\t" fm[$1] "\t" $1 > misses
    if (name(gl[$1]) in ok) { d[fam]++; td++ } else print fam "\t" $2 "\tGLib\t" gl[$1] "\t" $1 > misses
    # held-out program text, and text labelled text/plain given a specific name
    if (fam ~ /^text: program-/) {
      pn++; pa += name(on[$1]) in ok; pb += name(off[$1]) in ok
      pc += name(fm[$1]) in ok; pd += name(gl[$1]) in ok
    }
    if ($2 == "text/plain" && fam ~ /^text: /) {
      gn++; ga += specific(on[$1]); gb += specific(off[$1]); gc += specific(fm[$1]); gd += specific(gl[$1])
    }
    delete ok
  }
  function specific(t) { t = name(t); return t != "text/plain" && t != "application/octet-stream" }
  function pct(x, y) { return y ? sprintf("%6.1f%%", 100 * x / y) : "      -" }
  END {
    printf "%-36s %6s  %10s  %11s  %8s  %8s\n", "family", "files", "extra=TRUE", "extra=FALSE", "file", "GLib"
    for (f in files) printf "%-36s %6d  %10s  %11s  %8s  %8s\n", f, files[f], pct(a[f], files[f]), pct(b[f], files[f]), pct(c[f], files[f]), pct(d[f], files[f])
    printf "%-36s %6d  %10s  %11s  %8s  %8s\n", "all", total, pct(ta, total), pct(tb, total), pct(tc, total), pct(td, total)
    printf "%-36s %6d  %10s  %11s  %8s  %8s\n", "program text (held out)", pn, pct(pa, pn), pct(pb, pn), pct(pc, pn), pct(pd, pn)
    printf "%-36s %6d  %10s  %11s  %8s  %8s\n", "text/plain given a specific name", gn, pct(ga, gn), pct(gb, gn), pct(gc, gn), pct(gd, gn)
    if (missing) printf "(%d labelled files are not on this machine and were skipped)\n", missing
  }' "$here/corpus-aliases.tsv" "$build/tarvok.tsv" "$build/file.tsv" "$build/glib.tsv" "$build/labels.tsv"
echo "misses: $build/misses.tsv"

bash "$here/corpus.sh" "$build"
bash "$here/charset.sh"
