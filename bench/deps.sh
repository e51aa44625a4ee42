#!/usr/bin/env bash
# Installs what the benchmarks need beyond the project's own build tools, when missing: libmagic,
# Google Benchmark, zlib headers, the `file` command and R's readr (charset guesses beside ours). These are for `make bench` only; the
# package and its tests need none of them. On Debian as root it uses apt-get; elsewhere it lists
# what is missing and stops. The package's suggested R packages are left alone: no benchmark uses
# them, and installing them from the R repository took most of a fresh machine's run.
set -euo pipefail
bash "$(dirname "$0")/../tools/install-deps.sh" --required
missing=()
[ -e /usr/include/magic.h ] || missing+=(libmagic-dev)
[ -e /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
[ -e /usr/include/zlib.h ] || missing+=(zlib1g-dev)
command -v file >/dev/null || missing+=(file)
Rscript -e 'quit(status = !requireNamespace("readr", quietly = TRUE))' >/dev/null 2>&1 || missing+=(r-cran-readr)
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "installing for the benchmarks: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "missing for the benchmarks: ${missing[*]} (install them, or run as root on Debian)" >&2
  exit 1
fi
