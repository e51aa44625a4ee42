#!/bin/sh
# Builds one tool of this folder against the core at -O2 and runs it:
#   sh tools/extra/run.sh TOOL ARGS...      (TOOL: answers-text, measure-text, count-text)
#   sh tools/extra/run.sh --build TOOL      builds it and prints the program's path
# Every tool shares one build of the core, build/release, configured once; a tool is compiled
# again only when it or the core is newer than its program.
set -e
top=$(cd "$(dirname "$0")/../.." && pwd)
build_only=false
if [ "$1" = --build ]; then
  build_only=true
  shift
fi
tool=$1
shift
src="$top/tools/extra/$tool.cpp"
[ -f "$src" ] || { echo "no tool $tool in tools/extra" >&2; exit 2; }
out="$top/build/release"
[ -f "$out/CMakeCache.txt" ] || cmake -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$out" --target tarvok_core -j 2 > /dev/null
bin="$out/$tool"
if [ ! -x "$bin" ] || [ -n "$(find "$src" "$top/tools/extra/heads.h" "$top/bench/bench_support.h" \
    "$out/libtarvok_core.a" -newer "$bin" 2>/dev/null)" ]; then
  g++ -O2 -g -std=c++17 -I "$top/src" -I "$top/bench" -DTARVOK_SOURCE_DIR="\"$top\"" "$src" \
    "$out/libtarvok_core.a" -llzma -lbz2 -lz -o "$bin"
fi
if $build_only; then
  echo "$bin"
else
  exec "$bin" "$@"
fi
