#!/bin/sh
# Builds the core at -O2 with tools/extra/answers-text.cpp and runs it over a list of files.
#   sh tools/extra/answers-text.sh LIST
set -e
top=$(cd "$(dirname "$0")/../.." && pwd)
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$top/build/release" --target tarvok_core -j 2 > /dev/null
g++ -O2 -std=c++17 -I "$top/src" "$top/tools/extra/answers-text.cpp" \
  "$top/build/release/libtarvok_core.a" -llzma -lbz2 -lz -o "$top/build/release/answers-text"
exec "$top/build/release/answers-text" "$@"
