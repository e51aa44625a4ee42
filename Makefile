# tarvok: make demo | make test | make bench
SHELL := /bin/bash
R ?= R
RSCRIPT ?= Rscript
JOBS ?= 2
BUILD_DIR ?= build/sanitize

# The shared test data (corpus, web-platform-tests) beside the project, where there is one. A
# fresh clone made elsewhere (CI clones into a temporary folder) looks beside the checkout it was
# cloned from, when that is a folder on this machine.
CLONED_FROM := $(shell git config --get remote.origin.url 2>/dev/null)
TARVOK_SHARED ?= $(firstword $(wildcard $(CURDIR)/../shared $(if $(CLONED_FROM),$(CLONED_FROM)/../shared)))
export TARVOK_SHARED
# The source tree, for tests of files that are not part of the built package (README.md).
TARVOK_SOURCE_DIR := $(CURDIR)
export TARVOK_SOURCE_DIR

.PHONY: deps install demo test test-cpp test-r test-fuzz fuzz check portability site lint man generated-check bench accuracy clean

# Installs what is missing: on Debian as root through apt-get, otherwise it only reports.
deps:
	@bash tools/install-deps.sh

install: deps
	MAKEFLAGS=-j$(JOBS) $(R) CMD INSTALL --no-multiarch .

demo: install
	$(RSCRIPT) tools/demo.R

generated-check:
	$(RSCRIPT) tools/generate.R --check
	python3 tools/extra-signatures.py --check
	$(RSCRIPT) tools/aliases.R --check
	$(RSCRIPT) tools/extensions/generate.R --check
	sh tools/gen-makevars.sh --check
	$(RSCRIPT) tools/corpus/check.R
	python3 tools/model/generate.py --check
	python3 tools/model/train.py --check
	$(RSCRIPT) tools/charset-labels.R --check
	@# The Encoding Standard's decodings of real files, for the test of charset_for_r().
	if command -v node >/dev/null; then node tools/encoding/standard-decodings.js --check; \
	else echo "generated-check: no node here; the Standard's decodings were not checked" >&2; fi
	@# A pinned package that the archive no longer serves is reported, not failed: the tables are
	@# then checked on the next machine that can fetch it.
	if sh tools/encoding/fetch.sh; then python3 tools/encoding/train.py --check; \
	else echo "generated-check: the encoding detector's training text could not be fetched; its tables were not checked" >&2; fi

test-cpp: deps generated-check
	cmake -S . -B $(BUILD_DIR) -DTARVOK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug > /dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure

test-r: deps
	@set -e; lib=$$(mktemp -d); trap 'rm -rf "$$lib"' EXIT; \
	$(R) CMD INSTALL --no-multiarch --library="$$lib" . > "$$lib/install.log" 2>&1 || { cat "$$lib/install.log"; exit 1; }; \
	R_LIBS="$$lib" $(RSCRIPT) -e 'res <- testthat::test_dir("tests/testthat", package = "tarvok", load_package = "installed", stop_on_failure = TRUE, reporter = "summary")'

# Every fuzz target for FUZZ_SECONDS each (fuzz/run.sh: seeds, logs, saved faults).
FUZZ_SECONDS ?= 60
fuzz:
	bash fuzz/run.sh $(FUZZ_SECONDS)

# A few seconds per fuzz target, so that they keep building and running. Without clang's
# libFuzzer (and no way to install it) this is skipped, except under CI=true, where it fails.
FUZZ_TEST_SECONDS ?= 2
test-fuzz:
	@if bash tools/install-fuzz-deps.sh; then bash fuzz/run.sh $(FUZZ_TEST_SECONDS); \
	elif [ "$$CI" = true ]; then echo "fuzz: cannot build the fuzz targets under CI" >&2; exit 1; \
	else echo "fuzz: SKIPPED, the fuzz targets cannot be built here" >&2; fi

# R's package checks on the built source package; its test run is the testthat suite.
check: deps
	JOBS=$(JOBS) R=$(R) bash tools/check-package.sh

# The pkgdown site in docs/ from the installed package. Building its home page asks CRAN and
# Bioconductor over the network whether the package is there, so it is not part of `make test`;
# `make check` runs pkgdown::check_pkgdown(), which needs no network.
site: install
	$(RSCRIPT) -e 'pkgdown::build_site(devel = FALSE, install = FALSE, preview = FALSE)'

# Every C++ unit compiled for Windows with the mingw-w64 cross compiler against R's headers
# (syntax and warnings): the Windows branches of the platform seam; fails on any warning.
portability: deps
	R=$(R) bash tools/check-portability.sh

# The R code in R/ against the style of .lintr (lintr comes with `make deps`); fails on any lint.
lint: deps
	$(RSCRIPT) -e 'l <- lintr::lint_dir("R"); print(l); quit(status = length(l) > 0)'

# Rewrites man/ from the roxygen comments in R/ (needs roxygen2; building does not).
man:
	$(RSCRIPT) -e 'roxygen2::roxygenise()'

test: test-cpp portability check test-fuzz

# Benchmarks against libmagic, `file`, zlib, plain loops and the I/O floor (see BENCHMARKS.md).
# Optimised build (-O2, no sanitizers) in build/bench; not part of `make test`.
# BENCH="bytes whole" runs a subset.
# Strict accuracy per family on labelled real files from Debian packages (installs them as root),
# then per label on the pinned corpus's test split (tools/corpus/): tarvok with and without the
# extra rules, `file` and GLib's guess, side by side (tools/accuracy/README.md).
accuracy:
	bash tools/accuracy/run.sh

bench:
	@bash bench/deps.sh
	cmake -S . -B build/bench -DTARVOK_BENCH=ON -DTARVOK_TESTS=OFF -DCMAKE_BUILD_TYPE=Release > /dev/null
	cmake --build build/bench -j $(JOBS)
	bash bench/run.sh build/bench

clean:
	rm -rf build src/*.o src/*/*.o src/*.so
