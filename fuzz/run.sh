#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time, one after the other.
#   fuzz/run.sh [SECONDS] [TARGET...]      (SECONDS defaults to $FUZZ_SECONDS, else 60)
# Each target starts from seeds made at run time from the shared corpus (never committed) and
# from the saved faults in fuzz/regressions/<target>/, and keeps what it finds in
# build/fuzz/corpus/<target> for the next run. A crash, a leak, a hang (10 s for one input) or a
# broken invariant stops the run with the input saved in build/fuzz/artifacts/<target>/.
# Exits non-zero when any target fails; prints one line per target with executions and time.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-60}}
[ $# -gt 0 ] && shift
build=${FUZZ_BUILD:-build/fuzz}
jobs=${JOBS:-2}

bash tools/install-fuzz-deps.sh
mkdir -p "$build"
# The root CMake build with the fuzz option: the core target with libFuzzer and the sanitizers.
cmake -S . -B "$build" -DTARVOK_FUZZ=ON -DTARVOK_TESTS=OFF \
  -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++-14}" > "$build.configure.log" 2>&1 ||
  { cat "$build.configure.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs" > "$build.build.log" 2>&1 || { tail -50 "$build.build.log" >&2; exit 1; }
all_targets=$(tr '\n' ' ' < "$build/targets.txt")
targets=${*:-$all_targets}

# The shared corpus: $TARVOK_SHARED/corpus, else ../shared/corpus beside the project. Without it the targets still run from their regressions and what they
# found before, except under CI=true, where a missing corpus is a failure.
corpus=""
for dir in ${TARVOK_SHARED:+"$TARVOK_SHARED/corpus"} ../shared/corpus; do
  if [ -f "$dir/truth.tsv" ]; then corpus=$(cd "$dir" && pwd); break; fi
done
if [ -z "$corpus" ]; then
  if [ "${CI:-}" = true ]; then echo "fuzz: the shared corpus is missing under CI" >&2; exit 1; fi
  echo "fuzz: shared corpus not found; running from regressions and earlier finds only" >&2
fi
wpt=""
[ -n "$corpus" ] && [ -d "$corpus/../wpt" ] && wpt=$(cd "$corpus/../wpt" && pwd)

# Per target: bytes of option header the input starts with, and the longest input.
header_bytes() {
  case $1 in
    sniff) echo 16 ;; zip) echo 12 ;; inflate) echo 6 ;; gzip_complete) echo 8 ;;
    json | can_decide) echo 4 ;; charset | text | media_type | compressed) echo 1 ;; *) echo 0 ;;
  esac
}
max_len() {
  case $1 in
    sniff | zip | ole2 | bmff | ebml | ogg | png | gzip_rdata | gzip_complete | compressed) echo 65536 ;;
    charset | newline | text | json | xml) echo 16384 ;;
    inflate) echo 8192 ;; can_decide) echo 512 ;; media_type) echo 1024 ;; suffixes) echo 512 ;; *) echo 4096 ;;
  esac
}

make_seeds() {
  local target=$1 out=$2
  rm -rf "$out" && mkdir -p "$out"
  perl fuzz/make-seeds.pl "$target" "$(header_bytes "$target")" "$corpus" "$wpt" "$out"
  if [ -d "fuzz/regressions/$target" ]; then cp fuzz/regressions/"$target"/* "$out"/; fi
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
command -v llvm-symbolizer-14 >/dev/null && export ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer-14)

failed=()
printf '%-14s %12s %8s %10s\n' target executions seconds exec/s
for target in $targets; do
  binary="$build/bin/${target}_fuzz"
  [ -x "$binary" ] || { echo "fuzz: no target $target (have: $all_targets)" >&2; exit 2; }
  seeds="$build/seeds/$target" found="$build/corpus/$target" artifacts="$build/artifacts/$target"
  log="$build/logs/$target.log"
  mkdir -p "$found" "$artifacts" "$(dirname "$log")"
  make_seeds "$target" "$seeds"
  dict=()
  [ -f "fuzz/dicts/$target.dict" ] && dict=(-dict="fuzz/dicts/$target.dict")
  start=$(date +%s.%N)
  status=0
  "$binary" -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${dict[@]}" "$found" "$seeds" > "$log" 2>&1 || status=$?
  elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  runs=${runs:-0}
  printf '%-14s %12s %8.1f %10.0f\n' "$target" "$runs" "$elapsed" "$(awk -v r="$runs" -v e="$elapsed" 'BEGIN { print r / e }')"
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    echo "---- $target failed (exit $status); log: $log" >&2
    grep -E 'ERROR|invariant|SUMMARY|Test unit written|runtime error' "$log" | head -n 20 >&2 || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${#failed[@]} target(s) failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: $(echo $targets | wc -w) targets ran ${seconds} s each without a fault"
