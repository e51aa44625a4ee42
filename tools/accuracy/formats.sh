#!/usr/bin/env bash
# Strict accuracy per family on labels-formats.tsv alone: tarvok with the extra rules
# (extra=TRUE), with the published rules alone (extra=FALSE), `file --mime-type` and GLib's
# content-only guess, side by side from one run over the same files. An answer counts when it is
# the label's type or one of its `also` names. Usage: formats.sh [BUILD] (default
# build/accuracy, which holds the sniffer; run.sh or the CMake line below builds it). Misses go
# to BUILD/formats-misses.tsv.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tools/accuracy
build=${1:-$root/build/accuracy}
python_gi=${PYTHON_GI:-/usr/bin/python3}  # Debian's python3, the one python3-gi serves
mkdir -p "$build"
[ -x "$build/sniff_paths" ] || {
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build" -j 2 > /dev/null
}

tail -n +2 "$here/labels-formats.tsv" > "$build/formats-labels.tsv"
: > "$build/formats-paths.txt"
missing=0
while IFS=$'\t' read -r path _; do
  if [ -f "$path" ]; then printf '%s\n' "$path" >> "$build/formats-paths.txt"; else missing=$((missing + 1)); fi
done < "$build/formats-labels.tsv"

"$build/sniff_paths" < "$build/formats-paths.txt" > "$build/formats-tarvok.tsv"
xargs -d '\n' -a "$build/formats-paths.txt" file -L --mime-type -N -F $'\t' -- |
  sed 's/\t */\t/' > "$build/formats-file.tsv"
"$python_gi" "$here/glib_guess.py" < "$build/formats-paths.txt" > "$build/formats-glib.tsv"
file --version | head -n 1

awk -F'\t' -v missing="$missing" -v misses="$build/formats-misses.tsv" '
  FILENAME == ARGV[1] { on[$1] = $2; off[$1] = $3; next }
  FILENAME == ARGV[2] { fm[$1] = $2; next }
  FILENAME == ARGV[3] { gl[$1] = $2; next }
  !($1 in on) { next }
  {
    ok[$2] = 1; n = split($4, alt, ","); for (i = 1; i <= n; i++) ok[alt[i]] = 1
    fam = $3; files[fam]++; total++
    if (on[$1] in ok) { a[fam]++; ta++ } else print fam "\t" $2 "\textra=TRUE\t" on[$1] "\t" $1 > misses
    if (off[$1] in ok) { b[fam]++; tb++ }
    if (fm[$1] in ok) { c[fam]++; tc++ } else print fam "\t" $2 "\tfile\t" fm[$1] "\t" $1 > misses
    if (gl[$1] in ok) { d[fam]++; td++ } else print fam "\t" $2 "\tGLib\t" gl[$1] "\t" $1 > misses
    delete ok
  }
  function pct(x, y) { return y ? sprintf("%6.1f%%", 100 * x / y) : "      -" }
  END {
    printf "%-24s %6s  %10s  %11s  %8s  %8s\n", "family", "files", "extra=TRUE", "extra=FALSE", "file", "GLib"
    for (f in files) printf "%-24s %6d  %10s  %11s  %8s  %8s\n", f, files[f], pct(a[f], files[f]), pct(b[f], files[f]), pct(c[f], files[f]), pct(d[f], files[f])
    printf "%-24s %6d  %10s  %11s  %8s  %8s\n", "all", total, pct(ta, total), pct(tb, total), pct(tc, total), pct(td, total)
    if (missing) printf "(%d labelled files are not on this machine and were skipped)\n", missing
  }' "$build/formats-tarvok.tsv" "$build/formats-file.tsv" "$build/formats-glib.tsv" "$build/formats-labels.tsv"
echo "misses: $build/formats-misses.tsv"
