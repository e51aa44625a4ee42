#!/usr/bin/env bash
# Builds the source package and runs R's package checks on it (examples, documentation, the
# testthat suite), as `make test` does. The check directory stays in build/check for reading.
# Fails on any ERROR, WARNING or NOTE: each is either a fault or something a package
# maintainer would be asked about.
set -euo pipefail
R=${R:-R}
src=$(pwd)
dir=${CHECK_DIR:-build/check}
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"

# Building renders the vignette (it installs the package into a temporary library to do so);
# R CMD check then renders it once more from the tarball.
MAKEFLAGS="-j${JOBS:-2}" "$R" CMD build "$src" > build.log 2>&1 || { cat build.log; exit 1; }
tarball=$(ls tarvok_*.tar.gz)

# The clock check asks a time server on the network, which a build machine may not reach.
status=0
MAKEFLAGS="-j${JOBS:-2}" _R_CHECK_SYSTEM_CLOCK_=0 _R_CHECK_FORCE_SUGGESTS_=true NOT_CRAN=true \
  "$R" CMD check --no-manual "$tarball" || status=$?

log=tarvok.Rcheck/00check.log
tests=tarvok.Rcheck/tests/testthat.Rout
[ -f "$tests" ] || tests=tarvok.Rcheck/tests/testthat.Rout.fail
if [ -f "$tests" ]; then
  # The testthat summary as a plain closing line: "testthat: N passed, N failed, N skipped".
  sed -n 's/^\[ FAIL \([0-9]*\) | WARN [0-9]* | SKIP \([0-9]*\) | PASS \([0-9]*\) \]$/testthat: \3 passed, \1 failed, \2 skipped/p' "$tests" | tail -n 1
fi
if [ "$status" -ne 0 ] || ! grep -q '^Status: OK$' "$log"; then
  echo "R CMD check did not pass cleanly; see $dir/$log" >&2
  [ -f tarvok.Rcheck/tests/testthat.Rout.fail ] && tail -n 60 tarvok.Rcheck/tests/testthat.Rout.fail >&2
  exit 1
fi
