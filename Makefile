# SPDX-License-Identifier: GPL-2.0-or-later
# Quick start: `make run` builds and starts TAMO; `make test` builds and runs every test.
# Both install the Debian packages they need first (scripts/setup-deps).
JOBS ?= $(shell nproc)
# Sanitized tests at a time: one more than the cores, at most the presets' 8.
# They keep the processor busy, so more only stretches each test towards its
# time limit on a small machine and ends no sooner; the default tests wait on
# windows and children and take the preset's 8.
ASAN_TEST_JOBS ?= $(shell n=$$(( $$(nproc) + 1 )); echo $$(( n < 8 ? n : 8 )))
# The package check is quick and installs only what is missing; SETUP=no skips
# it altogether (a machine set up by hand, or not Debian).
SETUP ?= yes
setup_for_build = $(if $(filter no,$(SETUP)),,setup)
setup_for_test = $(if $(filter no,$(SETUP)),,setup-test)
setup_for_web = $(if $(filter no,$(SETUP)),,setup-web)
# CMake's own progress says what the build does; the make it runs, a make
# under this one, would add a line on entering and leaving each folder.
MAKEFLAGS += --no-print-directory

.PHONY: check-arch setup-arch all setup setup-test setup-lint setup-web build installed run test asan lint fuzz bench package install format clean web web-only run-web

all: build

setup:
	@scripts/setup-deps

setup-test:
	@scripts/setup-deps --test

setup-lint:
	@scripts/setup-deps --lint

setup-web:
	@scripts/setup-deps --web

build: $(setup_for_build)
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

# Only what it runs: the program and its library, no test program.
run: $(setup_for_build)
	@cmake --preset default >/dev/null
	@cmake --build --preset default --target tamo tamo_library -j $(JOBS)
	@scripts/run-tamo

test: $(setup_for_test)
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)
	@if command -v emcc >/dev/null; then $(MAKE) --no-print-directory web-only; fi
	@ctest --preset default

asan: $(setup_for_test)
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(ASAN_TEST_JOBS)

# The formatting and clang-tidy checks of .ci/run.
lint: $(if $(filter no,$(SETUP)),,setup-lint) build
	@JOBS=$(JOBS) scripts/lint

# Every libFuzzer harness of fuzz/ for FUZZ_SECONDS each (default 60), under
# AddressSanitizer and UndefinedBehaviorSanitizer, JOBS of them at a time (one
# core each); a finding fails the target.
FUZZ_SECONDS ?= 60
fuzz: $(setup_for_test)
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(JOBS) fuzz/run-fuzz

bench: $(setup_for_test) build
	@bench/run-all

# What is installed, and only that: no test program or benchmark is compiled.
installed: $(setup_for_build)
	@cmake --preset default >/dev/null
	@cmake --build --preset default --target tamo_installed -j $(JOBS)

# The Debian package of debian/ in build/package/ (dpkg-buildpackage on a copy
# of the tree, its tests included unless DEB_BUILD_OPTIONS=nocheck; lintian
# checks the result).
package: $(setup_for_test)
	@JOBS=$(JOBS) scripts/package

# The program built for another Debian architecture (ARCH=s390x, arm64 ...)
# with Debian's cross toolchain, on the target's packages unpacked into
# build-ARCH/sysroot, its tests and headless screens run under qemu-user and
# compared with the native ones byte for byte (scripts/check-arch); its
# programs stay in build-ARCH/bin/.
ARCH ?= s390x
check-arch: $(if $(filter no,$(SETUP)),,setup-arch) $(setup_for_build)
	@JOBS=$(JOBS) scripts/check-arch $(ARCH)

setup-arch:
	@scripts/setup-deps --arch $(ARCH)

# Into PREFIX (default /usr/local).
PREFIX ?= /usr/local
install: installed
	@cmake --install build --prefix $(PREFIX)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The web page (the web preset, beside the native build): build/web holds
# index.html, tamo.js, tamo.wasm and tamo.gsl, static files any web server serves
# (run-web's, scripts/serve-web, says Cache-Control: no-cache, as one should).
WEB_PORT ?= 8000

web: $(setup_for_web) build
	@$(MAKE) --no-print-directory web-only

# A build-web/ configured from web/, where the page's own CMakeLists.txt once
# was, cannot take the preset: it is configured afresh.
web-only:
	@if grep -qs '^CMAKE_HOME_DIRECTORY:INTERNAL=.*/web$$' build-web/CMakeCache.txt; then rm -rf build-web; fi
	@cmake --preset web >/dev/null
	@cmake --build --preset web -j $(JOBS)

run-web: web
	@echo "TAMO in a browser: open http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops the server)"
	@scripts/serve-web --port $(WEB_PORT) --bind 127.0.0.1 build/web

clean:
	@rm -rf build build-asan build-fuzz build-web
