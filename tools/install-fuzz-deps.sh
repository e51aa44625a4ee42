#!/usr/bin/env bash
# Makes sure the fuzz targets can be built: clang 14 with its libFuzzer and sanitizer runtimes,
# and zlib (the fuzz targets' reference decoder). On Debian as root it installs what is missing
# with apt-get; elsewhere it says what is missing and fails.
set -euo pipefail
cxx=${FUZZ_CXX:-clang++-14}

# Links a do-nothing fuzz target: proves the compiler and both runtimes are there.
can_link() {
  local dir
  dir=$(mktemp -d)
  printf '%s\n' '#include <zlib.h>' \
    'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return zlibVersion() == 0; }' \
    > "$dir/probe.cpp"
  "$cxx" -fsanitize=fuzzer,address,undefined "$dir/probe.cpp" -lz -o "$dir/probe" > /dev/null 2>&1
  local status=$?
  rm -rf "$dir"
  return $status
}

can_link && exit 0
packages=(clang-14 libclang-rt-14-dev llvm-14 zlib1g-dev)
if [ "$(id -u)" = 0 ] && command -v apt-get > /dev/null; then
  echo "installing for the fuzz targets: ${packages[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${packages[@]}" > /dev/null
  can_link && exit 0
  echo "fuzz: $cxx still cannot link a libFuzzer target after installing ${packages[*]}" >&2
  exit 1
fi
echo "fuzz: $cxx cannot link a libFuzzer target; install ${packages[*]} (or run as root on Debian)" >&2
exit 1
