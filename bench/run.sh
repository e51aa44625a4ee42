#!/usr/bin/env bash
# Runs the benchmarks built in BUILD (default build/bench) and writes each one's output to
# BUILD/results/NAME.txt as well as to the terminal. BENCH picks which ones run (default: all):
#   alloc  the no-allocation check of tarvok_sniff over bytes in memory (fails the run when broken)
#   bytes  tarvok_sniff (extra rules on and off) against libmagic over 4 KiB heads of text and
#          binary files of /usr and of the corpus
#   files  the floor wrapper's own test (bench/floor_test.R); sniff_files() from R against the I/O
#          floor, warm and cold, on one and two threads, and its peak memory; then the R layer
#          against the engine (bench/r_layer.R: one sniff_raw() call, a list of 10,000 buffers,
#          one path, a push to a decided stream)
#   whole  gzip completeness against zlib; charset and newline against plain loops
#   micro  Google Benchmark micro-benchmarks
#   extra  tarvok_sniff with the extra rules on against off over 4 KiB text heads of /usr, and the
#          worst 64 KiB head
#   charset the encoding detector: 4 KiB heads of legacy-encoded files against their UTF-8
#          siblings (Vim's tutors; CHARSET_ROOT is where vim-runtime's files are, default /)
#   url    sniff_url() over 1,000 URLs of a local server, one call against a loop of single calls,
#          and the bytes a 50 MB ZIP-based document and Parquet file cost by ranges (bench/url.R)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
bench=${BENCH:-alloc bytes extra charset files url whole micro}
results=$build/results
mkdir -p "$results" "$build/data"
status=0

run() {  # name command...
  local name=$1
  shift
  echo "== $name"
  if ! "$@" 2>&1 | tee "$results/$name.txt"; then
    echo "== $name FAILED"
    status=1
  fi
}

# The package as users get it: R's own compiler flags (-O2), installed once into a library of
# the build folder, never into the system library.
lib=$build/rlib
installed=false
install_r() {
  $installed && return 0
  mkdir -p "$lib"
  R CMD INSTALL --preclean --no-multiarch --no-test-load --library="$lib" "$root" > "$build/rinstall.log" 2>&1 || return 1
  installed=true
}

for b in $bench; do
  case $b in
    alloc) run alloc "$build/alloc_check" ;;
    bytes) run bytes "$build/bench_bytes" ;;
    extra) run extra "$build/bench_extra" ;;
    charset) run charset "$build/bench_charset" --root="${CHARSET_ROOT:-/}" ;;
    whole) run whole "$build/bench_whole" --data="$build/data" ;;
    micro) run micro "$build/bench_micro" --benchmark_min_time=0.2 ;;
    files)
      if install_r; then
        run floor_test Rscript "$root/bench/floor_test.R" --floor-lib="$build/io_floor_r.so"
        R_LIBS="$lib" run files Rscript "$root/bench/files.R" --floor-lib="$build/io_floor_r.so" --direct="$build/files_direct"
        R_LIBS="$lib" run rlayer Rscript "$root/bench/r_layer.R" --floor-lib="$build/io_floor_r.so"
      else
        cat "$build/rinstall.log"
        echo "== files FAILED: the package did not install"
        status=1
      fi
      ;;
    url)
      if install_r; then
        R_LIBS="$lib" run url Rscript "$root/bench/url.R"
      else
        cat "$build/rinstall.log"
        echo "== url FAILED: the package did not install"
        status=1
      fi
      ;;
    *) echo "unknown benchmark: $b" >&2; status=1 ;;
  esac
done
exit $status
