# Quick start: `make run` builds and starts TAMO; `make test` builds and runs every test.
# Both install the Debian packages they need first (scripts/setup-deps).
JOBS ?= $(shell nproc)

.PHONY: all setup setup-test build run test asan fuzz bench format clean

all: build

setup:
	@scripts/setup-deps

setup-test:
	@scripts/setup-deps --test

build: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

run: build
	@scripts/run-tamo

test: setup-test
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)
	@ctest --preset default

asan: setup-test
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan

# Every libFuzzer harness of fuzz/ for FUZZ_SECONDS each (default 60), under
# AddressSanitizer and UndefinedBehaviorSanitizer; a finding fails the target.
FUZZ_SECONDS ?= 60
fuzz: setup-test
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run-fuzz

bench: setup-test build
	@bench/run-all

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build build-asan build-fuzz
