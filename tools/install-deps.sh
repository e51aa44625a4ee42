#!/usr/bin/env bash
# Installs the build and test tools tarvok needs when they are missing. On Debian as root it uses
# apt-get; elsewhere it lists what is missing and stops. The suggested R packages (HTTP, workers,
# the vignette, the linter) come from Debian where it packages them and otherwise from the R
# repository configured in R; without them their tests skip, so a machine that cannot install
# them only gets a message. With --required (what `make bench` asks) only the build and test
# tools are installed: no suggested package, nothing from the R repository.
set -euo pipefail
required_only=false
[ "${1:-}" = --required ] && required_only=true
missing=()
command -v R >/dev/null || missing+=(r-base-dev)
[ -e /usr/share/R/include/R.h ] || [ -e "$(R RHOME 2>/dev/null)/include/R.h" ] || missing+=(r-base-dev)
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
[ -d /usr/lib/x86_64-linux-gnu/cmake/GTest ] || [ -d /usr/lib/cmake/GTest ] || ls /usr/lib/*/cmake/GTest >/dev/null 2>&1 || missing+=(libgtest-dev)
[ -e /usr/include/zlib.h ] || missing+=(zlib1g-dev)  # C++ test fixtures only
# R CMD check --as-cran warns without qpdf (it checks the size of PDF files).
command -v qpdf >/dev/null || missing+=(qpdf)
# The Windows compile check of `make portability` (tools/check-portability.sh).
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
# The encoding detector's tables are checked against their training text (make generated-check).
command -v python3 >/dev/null || missing+=(python3)
# Real files in legacy encodings that the test of charset_for_r() decodes.
[ -e /usr/share/vim/vim90/tutor/tutor.ja.sjis ] || missing+=(vim-runtime)
command -v dpkg-deb >/dev/null && command -v apt-get >/dev/null || echo "no apt-get here: make generated-check cannot fetch the encoding detector's training text" >&2
[ -e /usr/include/lzma.h ] || missing+=(liblzma-dev)  # R data saved with xz
[ -e /usr/include/bzlib.h ] || missing+=(libbz2-dev)   # what bzip2 data holds
[ -e /usr/include/zstd.h ] || missing+=(libzstd-dev)   # what zstd data holds
[ -e /usr/include/lz4frame.h ] || missing+=(liblz4-dev)  # what lz4 data holds
if command -v Rscript >/dev/null; then
  Rscript -e 'quit(status = !requireNamespace("testthat", quietly = TRUE))' || missing+=(r-cran-testthat)
fi

# R package -> Debian package, for the suggested packages Debian has.
declare -A debian=(
  [cli]=r-cran-cli [withr]=r-cran-withr [curl]=r-cran-curl [httr2]=r-cran-httr2
  [httpuv]=r-cran-httpuv [knitr]=r-cran-knitr [rmarkdown]=r-cran-rmarkdown
  [lintr]=r-cran-lintr [callr]=r-cran-callr [stringi]=r-cran-stringi
)
# Suggested packages Debian does not have: installed with install.packages().
from_repo=(mirai)

have_r_pkg() {
  Rscript -e "quit(status = !requireNamespace('$1', quietly = TRUE))" >/dev/null 2>&1
}

suggested=()
if ! $required_only && command -v Rscript >/dev/null; then
  for pkg in "${!debian[@]}"; do
    have_r_pkg "$pkg" || suggested+=("${debian[$pkg]}")
  done
fi
# The vignette is rendered by pandoc.
$required_only || command -v pandoc >/dev/null || suggested+=(pandoc)

as_root=false
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then as_root=true; fi

if [ $((${#missing[@]} + ${#suggested[@]})) -gt 0 ]; then
  if $as_root; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    if [ ${#missing[@]} -gt 0 ]; then
      echo "installing: ${missing[*]}"
      apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
    # A suggested package that cannot be installed costs only its tests (they skip).
    if [ ${#suggested[@]} -gt 0 ]; then
      echo "installing: ${suggested[*]}"
      apt-get install -y -qq "${suggested[@]}" >/dev/null ||
        echo "could not install the suggested packages ${suggested[*]}: their tests skip" >&2
    fi
  elif [ ${#missing[@]} -gt 0 ]; then
    echo "missing: ${missing[*]} (install them, or run as root on Debian)" >&2
    exit 1
  else
    echo "suggested packages missing (their tests skip): ${suggested[*]}" >&2
  fi
fi

$required_only && from_repo=()
for pkg in "${from_repo[@]}"; do
  have_r_pkg "$pkg" && continue
  if $as_root; then
    echo "installing R package: $pkg"
    Rscript -e "install.packages('$pkg', quiet = TRUE); quit(status = !requireNamespace('$pkg', quietly = TRUE))" ||
      echo "could not install the suggested R package $pkg: its tests skip" >&2
  else
    echo "suggested R package missing (its tests skip): $pkg" >&2
  fi
done
