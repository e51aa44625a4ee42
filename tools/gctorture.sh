#!/usr/bin/env bash
# Runs tests/testthat/test-gctorture.R: every .Call routine under gctorture(TRUE), where the
# collector runs at every allocation so that an unprotected R object shows up. Installs the
# package into a temporary library first. Slow (minutes).
set -euo pipefail
cd "$(dirname "$0")/.."
lib=$(mktemp -d)
trap 'rm -rf "$lib"' EXIT
R CMD INSTALL --no-multiarch --library="$lib" . > "$lib/install.log" 2>&1 || { cat "$lib/install.log"; exit 1; }
TARVOK_GCTORTURE=1 R_LIBS="$lib" Rscript -e '
  res <- testthat::test_file("tests/testthat/test-gctorture.R", package = "tarvok",
                             load_package = "installed", reporter = "summary", stop_on_failure = TRUE)
  df <- as.data.frame(res)
  cat(sprintf("gctorture: %d tests, %d expectations, %d failed, %d skipped, %.0f s\n", nrow(df),
              sum(df$nb), sum(df$failed), sum(df$skipped), sum(df$real)))'
