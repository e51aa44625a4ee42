#!/bin/sh
# Fetches the pinned Debian packages whose UTF-8 text trains the encoding detector
# (packages-train.txt, name=version a line) and unpacks them under $1 (default
# build/encoding/train). Idempotent: a package already unpacked is not fetched again.
# Run from the project root.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dest=${1:-build/encoding/train}
debs=$dest.debs
mkdir -p "$dest" "$debs"
while read -r pin; do
  [ -z "$pin" ] && continue
  name=${pin%%=*}
  [ -f "$debs/$name.done" ] && continue
  (cd "$debs" && apt-get download "$pin" > /dev/null 2>&1) || {
    echo "encoding: cannot fetch $pin" >&2
    exit 1
  }
  dpkg-deb -x "$debs/${name}_"*.deb "$dest"
  : > "$debs/$name.done"
done < "$here/packages-train.txt"
