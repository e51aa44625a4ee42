#!/usr/bin/env bash
# The pinned corpus's test split (tools/corpus/manifest.tsv): per label precision and recall,
# strict accuracy and the generic files given a specific wrong name, for tarvok with and
# without the extra rules, `file --mime-type` and GLib's content-only guess, from one run.
# Called by run.sh with its build folder, where sniff_paths is built.
#   bash tools/accuracy/corpus.sh BUILD
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tools/accuracy
build=$1
cache=${TARVOK_CORPUS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvok-corpus}
python_gi=${PYTHON_GI:-/usr/bin/python3}  # Debian's python3, the one python3-gi serves

echo
echo "== corpus test split (tools/corpus/manifest.tsv)"
TARVOK_CORPUS_CACHE=$cache sh "$root/tools/corpus/fetch.sh"
awk -F'\t' '$4 == "test" { print $1 }' "$cache/files.tsv" > "$build/corpus-paths.txt"

"$build/sniff_paths" < "$build/corpus-paths.txt" > "$build/corpus-tarvok.tsv"
xargs -d '\n' -a "$build/corpus-paths.txt" file -L --mime-type -N -F $'\t' -- |
  sed 's/\t */\t/' > "$build/corpus-file.tsv"
"$python_gi" "$here/glib_guess.py" < "$build/corpus-paths.txt" > "$build/corpus-glib.tsv"
glib_version=$("$python_gi" -c 'from gi.repository import GLib as G
print(G.MAJOR_VERSION, G.MINOR_VERSION, G.MICRO_VERSION, sep=".")')
echo "$(file --version | head -n 1); GLib $glib_version content-only guess"

python3 "$here/corpus_report.py" "$cache/files.tsv" "$here/corpus-aliases.tsv" \
  "$build/corpus-misses.tsv" "tarvok=$build/corpus-tarvok.tsv" \
  "file=$build/corpus-file.tsv" "GLib=$build/corpus-glib.tsv"
echo "misses: $build/corpus-misses.tsv (class, label, answerer, answer, path)"
