#!/usr/bin/env bash
# The charset table of `make accuracy`: on the real legacy-encoded files of charset-labels.tsv
# (from the packages of packages-charset.txt), the share each detector names as the Encoding
# Standard names the label ("named") and the share whose answer decodes the file's first 64 KiB
# to the same text as the label does ("reads"), per encoding: tarvok with the extra rules, with
# the published rules alone, `file --mime-encoding`, uchardet and ICU (stringi::stri_enc_detect,
# what readr::guess_encoding() calls). BUILD holds the answers; ROOT is where the packages'
# files are (default /, where run.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tools/accuracy
build=${BUILD:-$root/build/accuracy}
prefix=${ROOT:-}
mkdir -p "$build"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target sniff_paths -j 2 > /dev/null

tail -n +2 "$here/charset-labels.tsv" | cut -f1 | sed "s|^|$prefix|" > "$build/charset-paths.txt"
"$build/sniff_paths" --charset < "$build/charset-paths.txt" > "$build/charset-tarvok.tsv"
xargs -d '\n' -a "$build/charset-paths.txt" file -L --mime-encoding -N -F $'\t' -- |
  sed 's/\t */\t/' > "$build/charset-file.tsv"
while IFS= read -r p; do
  printf '%s\t%s\n' "$p" "$(head -c 65536 "$p" | uchardet)"
done < "$build/charset-paths.txt" > "$build/charset-uchardet.tsv"
Rscript -e '
  paths <- readLines(commandArgs(TRUE)[1])
  enc <- vapply(paths, function(p) {
    x <- readBin(p, "raw", 65536L)
    d <- stringi::stri_enc_detect(x)[[1]]
    if (nrow(d) == 0L) NA_character_ else d$Encoding[1]
  }, "")
  writeLines(paste(paths, enc, sep = "\t"), commandArgs(TRUE)[2])
' "$build/charset-paths.txt" "$build/charset-icu.tsv"
uchardet --version | head -n 1
python3 "$here/charset-score.py" "$here/charset-labels.tsv" "$prefix" "$build"
