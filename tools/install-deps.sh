#!/usr/bin/env bash
# Installs the build and test tools tarvok needs when they are missing. On Debian as root it uses
# apt-get; elsewhere it lists what is missing and stops.
set -euo pipefail
missing=()
command -v R >/dev/null || missing+=(r-base-dev)
[ -e /usr/share/R/include/R.h ] || [ -e "$(R RHOME 2>/dev/null)/include/R.h" ] || missing+=(r-base-dev)
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
[ -d /usr/lib/x86_64-linux-gnu/cmake/GTest ] || [ -d /usr/lib/cmake/GTest ] || ls /usr/lib/*/cmake/GTest >/dev/null 2>&1 || missing+=(libgtest-dev)
[ -e /usr/include/zlib.h ] || missing+=(zlib1g-dev)  # C++ test fixtures only
if command -v Rscript >/dev/null; then
  Rscript -e 'quit(status = !requireNamespace("testthat", quietly = TRUE))' || missing+=(r-cran-testthat)
fi
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "missing: ${missing[*]} (install them, or run as root on Debian)" >&2
  exit 1
fi
