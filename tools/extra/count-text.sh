#!/bin/sh
# Instructions per buffer of tarvok_sniff over the first 4 KiB of files, extra rules off and on,
# counted by callgrind (robust on a busy machine, unlike timings): each run's total less that of
# a run that only loads the buffers, divided by their number.
#   sh tools/extra/count-text.sh LIST
set -e
top=$(cd "$(dirname "$0")/../.." && pwd)
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$top/build/release" --target tarvok_core -j 2 > /dev/null
tool="$top/build/release/bench-text"
g++ -O2 -std=c++17 -I "$top/src" "$top/tools/extra/bench-text.cpp" \
  "$top/build/release/libtarvok_core.a" -o "$tool"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
count() {
  valgrind --tool=callgrind --callgrind-out-file="$tmp/$2.out" "$tool" "$1" "$2" \
    > "$tmp/$2.txt" 2> "$tmp/$2.err"
  sed -n 's/^summary: //p' "$tmp/$2.out"
}
load=$(count "$1" load)
off=$(count "$1" off)
on=$(count "$1" on)
n=$(sed -n 's/ buffers.*//p' "$tmp/on.txt")
awk -v n="$n" -v l="$load" -v a="$off" -v b="$on" 'BEGIN {
  printf "%d buffers: extra off %.0f, extra on %.0f instructions a buffer (%.2fx)\n",
    n, (a - l) / n, (b - l) / n, (b - l) / (a - l) }'
