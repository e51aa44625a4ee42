#!/bin/sh
# Fetches the files that tools/corpus/manifest.tsv names: downloads exactly the package versions
# it lists with `apt-get download PKG=VERSION`, takes those files out of each with
# `dpkg-deb --fsys-tarfile` and tar (nothing is installed) and checks every file's sha256.
#
#   sh tools/corpus/fetch.sh [MANIFEST]
#
# The cache is $TARVOK_CORPUS_CACHE, or tarvok-corpus in the user's cache folder (outside the
# source tree, whose copy by R CMD build would trip on the packages' symlinks): debs/ holds the
# packages and a file of the manifest is root/PACKAGE_VERSION/PATH. files.tsv (local path,
# label, class, split) lists the files that are there. A version the archive no longer serves
# is reported, not fatal: its files are left out of files.tsv and listed in unavailable.tsv. A
# file whose bytes differ from the manifest is an error.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
cache=${TARVOK_CORPUS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvok-corpus}
manifest=${1:-$here/manifest.tsv}
mkdir -p "$cache/debs" "$cache/root"

# The .deb of a package version in the cache (apt writes an epoch's ':' as %3a), or nothing.
deb_of() {
  v=$(printf '%s' "$2" | sed 's/:/%3a/')
  for f in "$cache/debs/$1_${v}_"*.deb; do [ -f "$f" ] && { printf '%s\n' "$f"; return; }; done
  return 0
}

tail -n +2 "$manifest" | cut -f1,2 | sort -u > "$cache/versions.tsv"
want=""
while IFS='	' read -r pkg ver; do
  [ -d "$cache/root/${pkg}_$ver" ] || [ -n "$(deb_of "$pkg" "$ver")" ] || want="$want $pkg=$ver"
done < "$cache/versions.tsv"
if [ -n "$want" ]; then
  # One call for all; when a version is gone that call fails, so try each alone to find it.
  if ! (cd "$cache/debs" && apt-get download $want > /dev/null 2>&1); then
    for pv in $want; do
      (cd "$cache/debs" && apt-get download "$pv" > /dev/null 2>&1) || true
    done
  fi
fi

# A version taken out for an older manifest lacks the files added since: take it out again.
tail -n +2 "$manifest" | while IFS='	' read -r pkg ver path _; do
  dir=$cache/root/${pkg}_$ver
  [ ! -d "$dir" ] || [ -f "$dir/$path" ] || rm -rf "$dir"
done

: > "$cache/unavailable.tsv"
while IFS='	' read -r pkg ver; do
  dir=$cache/root/${pkg}_$ver
  [ -d "$dir" ] && continue
  deb=$(deb_of "$pkg" "$ver")
  if [ -z "$deb" ]; then
    printf '%s\t%s\n' "$pkg" "$ver" >> "$cache/unavailable.tsv"
    continue
  fi
  # Only the files the manifest names (a missing one shows in the sha256 check below).
  rm -rf "$dir.part"
  mkdir -p "$dir.part"
  tail -n +2 "$manifest" |
    awk -F'\t' -v p="$pkg" -v v="$ver" '$1 == p && $2 == v { print "./" $3 }' > "$dir.list"
  dpkg-deb --fsys-tarfile "$deb" |
    tar -x -C "$dir.part" --no-recursion -T "$dir.list" 2> /dev/null || true
  rm -f "$dir.list"
  mv "$dir.part" "$dir"
done < "$cache/versions.tsv"

# Check the files of every version at hand; list those that are whole.
tail -n +2 "$manifest" | awk -F'\t' -v cache="$cache" -v gone="$cache/unavailable.tsv" '
  FILENAME == gone { skip[$1 "\t" $2] = 1; next }
  ($1 "\t" $2) in skip { missing++; next }
  { print $4 "  " cache "/root/" $1 "_" $2 "/" $3 }
  END { print missing + 0 > "/dev/stderr" }' "$cache/unavailable.tsv" - \
  > "$cache/sums.txt" 2> "$cache/missing.count"
bad=$(sha256sum -c "$cache/sums.txt" 2>/dev/null | grep -c -v ': OK$' || true)
tail -n +2 "$manifest" | awk -F'\t' -v OFS='\t' -v cache="$cache" -v gone="$cache/unavailable.tsv" '
  FILENAME == gone { skip[$1 "\t" $2] = 1; next }
  !(($1 "\t" $2) in skip) { print cache "/root/" $1 "_" $2 "/" $3, $5, $6, $7 }' \
  "$cache/unavailable.tsv" - > "$cache/files.tsv"

total=$(tail -n +2 "$manifest" | wc -l)
missing=$(cat "$cache/missing.count")
gone=$(wc -l < "$cache/unavailable.tsv")
echo "corpus: $((total - missing)) of $total files ready in $cache"
if [ "$gone" -gt 0 ]; then
  echo "corpus: $missing files of $gone package versions no longer served: $cache/unavailable.tsv"
fi
if [ "$bad" -gt 0 ]; then
  echo "corpus: $bad files differ from the manifest (sha256sum -c $cache/sums.txt)" >&2
  exit 1
fi
