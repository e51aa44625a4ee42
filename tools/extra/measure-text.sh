#!/bin/sh
# Builds the core at -O2 with tools/extra/measure-text.cpp and runs it over a label list.
#   sh tools/extra/measure-text.sh tools/accuracy/labels-text.tsv [-v]
set -e
top=$(cd "$(dirname "$0")/../.." && pwd)
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$top/build/release" --target tarvok_core -j 2 > /dev/null
g++ -O2 -std=c++17 -I "$top/src" "$top/tools/extra/measure-text.cpp" \
  "$top/build/release/libtarvok_core.a" -o "$top/build/release/measure-text"
exec "$top/build/release/measure-text" "$@"
