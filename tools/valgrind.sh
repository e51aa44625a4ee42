#!/usr/bin/env bash
# Runs the testthat suite inside R under valgrind's memcheck: no invalid read or write, no use of
# uninitialised memory, no definite leak, and no file descriptor left open by the package.
# Installs the package into a temporary library first. Slow (tens of minutes).
#   tools/valgrind.sh [TEST_FILTER]      (a testthat filter, e.g. "sniff-raw|hostile")
# The full valgrind log stays in build/valgrind/; the summary is printed at the end. Exits
# non-zero when memcheck reported an error or a definite leak.
set -euo pipefail
cd "$(dirname "$0")/.."
filter=${1:-}
command -v valgrind > /dev/null || {
  if [ "$(id -u)" = 0 ] && command -v apt-get > /dev/null; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq valgrind > /dev/null
  else
    echo "valgrind is not installed" >&2; exit 1
  fi
}
out=build/valgrind
mkdir -p "$out"
lib=$(mktemp -d)
trap 'rm -rf "$lib"' EXIT
R CMD INSTALL --no-multiarch --library="$lib" . > "$out/install.log" 2>&1 || { cat "$out/install.log"; exit 1; }

log="$out/memcheck.log"
status=0
R_LIBS="$lib" TARVOK_TEST_FILTER="$filter" TARVOK_UNDER_VALGRIND=1 R --vanilla --quiet \
  -d "valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite \
      --track-origins=yes --track-fds=yes --error-exitcode=42 --log-file=$log" \
  -e 'filter <- Sys.getenv("TARVOK_TEST_FILTER"); if (!nzchar(filter)) filter <- NULL
      res <- testthat::test_dir("tests/testthat", package = "tarvok", load_package = "installed",
                                filter = filter, reporter = "summary", stop_on_failure = TRUE)' \
  > "$out/tests.log" 2>&1 || status=$?
tail -n 5 "$out/tests.log"

echo "---- memcheck summary ($log)"
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|FILE DESCRIPTORS' "$log" | sed 's/^==[0-9]*== //'
grep -E '^==[0-9]+== (Invalid (read|write)|Conditional jump|Use of uninitialised|Syscall param|Mismatched free|Invalid free)' "$log" |
  sed 's/^==[0-9]*== //' | sort | uniq -c || true
if grep -q 'tarvok\.so' "$log"; then
  echo "---- stacks that name the package:"
  grep -B2 -A12 'tarvok\.so' "$log" | head -n 80
fi
exit $status
