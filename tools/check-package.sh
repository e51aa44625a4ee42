#!/usr/bin/env bash
# Checks the pkgdown configuration, builds the source package and runs R's package checks on it
# as CRAN does (--as-cran: examples, documentation, the testthat suite), as `make test` does.
# The check directory stays in build/check for reading. Fails on any ERROR, WARNING or NOTE:
# each is either a fault or something a package maintainer would be asked about. Two parts of
# the CRAN checks need what a build machine may lack and are left out: the PDF manual (pdflatex)
# and the checks that ask servers on the network (CRAN's package database, URLs, the clock).
set -euo pipefail
R=${R:-R}
src=$(pwd)
dir=${CHECK_DIR:-build/check}

# The site's reference index must name every help topic (pkgdown is suggested for development).
if "$R" --no-echo --vanilla -e 'quit(status = !requireNamespace("pkgdown", quietly = TRUE))'; then
  "$R" --no-echo --vanilla -e 'pkgdown::check_pkgdown()'
elif [ "${CI:-}" = true ]; then
  echo "check: pkgdown is not installed" >&2
  exit 1
else
  echo "check: SKIPPED pkgdown::check_pkgdown(), pkgdown is not installed" >&2
fi
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"

# Building renders the vignette (it installs the package into a temporary library to do so);
# R CMD check then renders it once more from the tarball.
MAKEFLAGS="-j${JOBS:-2}" "$R" CMD build "$src" > build.log 2>&1 || { cat build.log; exit 1; }
tarball=$(ls tarvok_*.tar.gz)

status=0
# The library is installed without its debug information (R's _R_SHLIB_STRIP_, as `R CMD
# INSTALL --strip`), as distributions' binary packages ship it: with it, the compiler's -g makes
# up four fifths of the installed size and trips the size check. Debug sections only: the symbol
# table stays, which the check of compiled code reads.
MAKEFLAGS="-j${JOBS:-2}" _R_SHLIB_STRIP_=true R_STRIP_SHARED_LIB="strip --strip-debug" _R_CHECK_SYSTEM_CLOCK_=0 _R_CHECK_CRAN_INCOMING_REMOTE_=false \
  _R_CHECK_FORCE_SUGGESTS_=true NOT_CRAN=true \
  "$R" CMD check --as-cran --no-manual "$tarball" || status=$?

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
