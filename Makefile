# Quick start: `make run` builds and starts TAMO; `make test` builds and runs every test.
# Both install the Debian packages they need first (scripts/setup-deps).
JOBS ?= $(shell nproc)
# The package check is quick and installs only what is missing; SETUP=no skips
# it altogether (a machine set up by hand, or not Debian).
SETUP ?= yes
setup_for_build = $(if $(filter no,$(SETUP)),,setup)
setup_for_test = $(if $(filter no,$(SETUP)),,setup-test)

.PHONY: all setup setup-test setup-lint build run test asan lint fuzz bench format clean

all: build

setup:
	@scripts/setup-deps

setup-test:
	@scripts/setup-deps --test

setup-lint:
	@scripts/setup-deps --lint

build: $(setup_for_build)
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

run: build
	@scripts/run-tamo

test: $(setup_for_test)
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)
	@ctest --preset default

asan: $(setup_for_test)
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan

# The formatting and clang-tidy checks of .ci/run.
lint: $(if $(filter no,$(SETUP)),,setup-lint) build
	@JOBS=$(JOBS) scripts/lint

# Every libFuzzer harness of fuzz/ for FUZZ_SECONDS each (default 60), under
# AddressSanitizer and UndefinedBehaviorSanitizer; a finding fails the target.
FUZZ_SECONDS ?= 60
fuzz: $(setup_for_test)
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run-fuzz

bench: setup-test build
	@bench/run-all

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build build-asan build-fuzz
