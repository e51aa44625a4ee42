#!/usr/bin/env bash
# Compiles every C++ unit of the package for Windows with the mingw-w64 cross compiler (the
# posix thread model, as R's Windows toolchain uses) against R's headers: syntax and warnings
# only, so the Windows branches of the platform seam are compiled on every run. Fails on any
# warning. Without the cross compiler it fails under CI=true and is skipped otherwise.
set -euo pipefail
CXX_WIN=${CXX_WIN:-x86_64-w64-mingw32-g++-posix}
R=${R:-R}
cd "$(dirname "$0")/.."

if ! command -v "$CXX_WIN" > /dev/null 2>&1; then
  if [ "${CI:-}" = true ]; then
    echo "portability: $CXX_WIN is missing (tools/install-deps.sh installs it)" >&2
    exit 1
  fi
  echo "portability: SKIPPED, $CXX_WIN is not installed" >&2
  exit 0
fi

r_include=$("$R" --no-echo --vanilla -e 'cat(R.home("include"))')
# R's headers as R for Windows installs them, except Rconfig.h, which is the build machine's:
# the declarations the package uses are the same on every platform.
# The compression libraries' headers (liblzma, libbz2, libzstd, liblz4: Rtools ships the
# libraries) taken from this machine: they are the same C declarations on every platform. A
# folder of their own, so that no other header of the build machine reaches the Windows compile.
compression=$(mktemp -d)
trap 'rm -rf "$compression"' EXIT
for h in /usr/include/lzma.h /usr/include/lzma /usr/include/bzlib.h /usr/include/zstd.h \
  /usr/include/zstd_errors.h /usr/include/lz4.h /usr/include/lz4frame.h; do
  [ -e "$h" ] && ln -s "$h" "$compression/"
done
flags=(-std=gnu++17 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -pthread -Isrc "-I$r_include"
  -isystem "$compression")

failed=0
count=0
while IFS= read -r unit; do
  count=$((count + 1))
  if ! "$CXX_WIN" "${flags[@]}" "$unit"; then
    echo "portability: $unit does not compile cleanly for Windows" >&2
    failed=1
  fi
done < <(find src -name '*.cpp' | LC_ALL=C sort)

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "portability: $count units compile for Windows ($CXX_WIN) without a warning"

# Machines without SSE2 (ARM) take the scalar paths: the R-free core must build there under
# the same warnings gate (compiled, not only parsed: an unused function is found late).
CXX_HOST=${CXX:-g++}
count=0
while IFS= read -r unit; do
  count=$((count + 1))
  if ! "$CXX_HOST" -std=c++17 -c -O0 -o /dev/null -Wall -Wextra -Wpedantic -Werror -U__SSE2__ -Isrc \
    "$unit"; then
    echo "portability: $unit does not compile cleanly without SSE2" >&2
    failed=1
  fi
done < <(find src -name '*.cpp' ! -path 'src/r/*' ! -name init.cpp | LC_ALL=C sort)
if [ "$failed" -ne 0 ]; then exit 1; fi
echo "portability: $count core units compile without SSE2 ($CXX_HOST -U__SSE2__) without a warning"
