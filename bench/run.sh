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
#   inner  what compressed data holds (bench/inner.R): sniff_files() on a gzip of 1 GiB of zeros
#          against one of 64 KiB, beside `file -z`, and complete = TRUE on the large one; it
#          installs the package as files does
#   charset the encoding detector: 4 KiB heads of legacy-encoded files against their UTF-8
#          siblings (Vim's tutors; CHARSET_ROOT is where vim-runtime's files are, default /)
#   url    sniff_url() over 1,000 URLs of a local server, one call against a loop of single calls,
#          and the bytes a 50 MB ZIP-based document and Parquet file cost by ranges (bench/url.R)
#   readr  sniff_files() against readr::guess_encoding() on the labelled legacy-encoded files of
#          tools/accuracy/charset-labels.tsv found under CHARSET_ROOT (bench/charset_readr.R)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
bench=${BENCH:-alloc bytes extra charset files readr url inner whole micro}
results=$build/results
mkdir -p "$results" "$build/data"
status=0

# The package as users get it: R's own compiler flags (-O2), installed once into a library of the
# build folder, never into the system library. Fails when it does not install.
lib=$build/rlib
installed=
install_package() {
  [ -n "$installed" ] && return "$installed"
  mkdir -p "$lib"
  # A run stopped during the install leaves R's lock folder behind, which fails the next one;
  # this library is the benchmarks' own, so a lock in it is always stale.
  rm -rf "$lib"/00LOCK "$lib"/00LOCK-*
  if R CMD INSTALL --preclean --no-multiarch --no-test-load --library="$lib" "$root" > "$build/rinstall.log" 2>&1; then
    installed=0
  else
    cat "$build/rinstall.log"
    installed=1
  fi
  return "$installed"
}

run() {  # name command...
  local name=$1
  shift
  echo "== $name"
  # Each result names its command and the load it ran under: ratios move with the load.
  if ! { echo "command: $*"; echo "load average (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null)"; "$@"; } 2>&1 | tee "$results/$name.txt"; then
    echo "== $name FAILED"
    status=1
  fi
}

for b in $bench; do
  case $b in
    alloc) run alloc "$build/alloc_check" ;;
    bytes) run bytes "$build/bench_bytes" ;;
    extra) run extra "$build/bench_extra" ;;
    charset) run charset "$build/bench_charset" --root="${CHARSET_ROOT:-/}" ;;
    whole) run whole "$build/bench_whole" --data="$build/data" ;;
    micro) run micro "$build/bench_micro" --benchmark_min_time=0.2 ;;
    inner)
      if install_package; then
        R_LIBS="$lib" run inner Rscript "$root/bench/inner.R" --data="$build/data"
      else
        echo "== inner FAILED: the package did not install"
        status=1
      fi
      ;;
    files)
      if install_package; then
        run floor_test Rscript "$root/bench/floor_test.R" --floor-lib="$build/io_floor_r.so"
        R_LIBS="$lib" run files Rscript "$root/bench/files.R" --floor-lib="$build/io_floor_r.so" --direct="$build/files_direct"
        R_LIBS="$lib" run rlayer Rscript "$root/bench/r_layer.R" --floor-lib="$build/io_floor_r.so"
      else
        echo "== files FAILED: the package did not install"
        status=1
      fi
      ;;
    url)
      if install_package; then
        R_LIBS="$lib" run url Rscript "$root/bench/url.R"
      else
        echo "== url FAILED: the package did not install"
        status=1
      fi
      ;;
    readr)
      if install_package; then
        R_LIBS="$lib" run readr Rscript "$root/bench/charset_readr.R" --root="${CHARSET_ROOT:-/}"
      else
        echo "== readr FAILED: the package did not install"
        status=1
      fi
      ;;
    *) echo "unknown benchmark: $b" >&2; status=1 ;;
  esac
done
exit $status
