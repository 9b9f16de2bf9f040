# Quick start: `make run` builds and starts TAMO; `make test` builds and runs every test.
# Both install the Debian packages they need first (scripts/setup-deps).
JOBS ?= $(shell nproc)

.PHONY: all setup setup-test build run test asan bench package install format clean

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

bench: setup-test build
	@bench/run-all

# A Debian package of the program in build/package/ (its dependencies found by
# dpkg-shlibdeps).
package: build
	@cd build && cpack --config CPackConfig.cmake

# Into PREFIX (default /usr/local).
PREFIX ?= /usr/local
install: build
	@cmake --install build --prefix $(PREFIX)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build build-asan
