# Quick start: `make run` builds and starts TAMO; `make test` builds and runs every test.
# Both install the Debian packages they need first (scripts/setup-deps).
JOBS ?= $(shell nproc)

.PHONY: all setup setup-test build run test asan bench format clean web web-only run-web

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
	@if command -v emcc >/dev/null; then $(MAKE) --no-print-directory web-only; fi
	@ctest --preset default

asan: setup-test
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan

bench: setup-test build
	@bench/run-all

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The web page: build/web holds index.html, tamo.js, tamo.wasm and tamo.gsl,
# static files any web server serves. Emscripten's optimizer finds Debian's
# acorn through NODE_PATH.
WEB_ENV := NODE_PATH=/usr/share/nodejs
WEB_PORT ?= 8000

web: build
	@scripts/setup-deps --web
	@$(MAKE) --no-print-directory web-only

web-only:
	@$(WEB_ENV) emcmake cmake -S web -B build-web -DTAMO_NATIVE_BUILD=$(CURDIR)/build >/dev/null
	@$(WEB_ENV) cmake --build build-web -j $(JOBS)

run-web: web
	@echo "TAMO in a browser: open http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops the server)"
	@cd build/web && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

clean:
	@rm -rf build build-asan build-web
