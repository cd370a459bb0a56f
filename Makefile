# Gallowind: `make play` builds and starts the game, `make test` builds and runs every test,
# `make test-fast` only the unit lane (no windows, no relay process, no soaks).
# `make install PREFIX=...` installs the game and the relay, `make package` builds their
# Debian packages, `make package-test` installs them into a fresh Debian root and starts them.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Test suites at a time: many wait on a relay, Xvfb or another game for part of their time.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) + 2 )))
ARGS ?=
PREFIX ?= /usr/local

.PHONY: play test test-fast check-format check-tidy bootstrap debug release game bench clean \
	installable install package package-test soak web bench-web

bootstrap:
	@scripts/bootstrap

release: bootstrap
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

# The game binary alone: no tests, no benchmarks.
game: bootstrap
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target gallowind

debug: bootstrap
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)

# What an installation holds: the game, its icon, the relay and the changelog.
installable: bootstrap
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target gallowind gallowind-relay gallowind_icon gw_changelog

# DESTDIR=... stages the installation elsewhere, as packagers do.
install: installable
	@cmake --install build/release --prefix $(PREFIX)

package: installable
	@scripts/bootstrap package
	@scripts/package

# Not part of `make test`: it builds a Debian root with debootstrap, which takes minutes.
package-test: package
	@scripts/bootstrap package-test
	@scripts/package-test

play: game
	./build/release/app/gallowind $(ARGS)

# The page's module first: the Node and browser lanes run it.
test: debug web
	@ctest --preset debug -j $(TEST_JOBS)

test-fast: debug
	@ctest --preset debug -j $(TEST_JOBS) -L unit

# Not part of `make test` (which runs a short version): 200 seeded online matches under
# network faults against one relay. SOAK_MATCHES and SOAK_SEED change the run.
SOAK_MATCHES ?= 200
SOAK_SEED ?= 1
soak: debug
	@GW_SOAK_MATCHES=$(SOAK_MATCHES) GW_SOAK_SEED=$(SOAK_SEED) ./build/debug/tests/online/online_soak_test

check-format:
	@scripts/check-format

# clang-tidy on the files changed since main (scripts/check-tidy says how it picks them).
check-tidy: bootstrap
	@scripts/check-tidy

# The page's module (build/web/site/gallowind.wasm) for wasm32-wasi, then its first check
# under node. `make test` builds it too.
web:
	@scripts/bootstrap
	@cmake --preset web >/dev/null
	@cmake --build --preset web -j $(JOBS)
	@node --no-warnings cmake/web/smoke.mjs build/web/site/gallowind.wasm
	@JOBS=$(JOBS) scripts/web-site build/web/site
	@echo "web: build/web/site/gallowind.wasm, $$(gzip -9 -c build/web/site/gallowind.wasm | wc -c) bytes gzipped"

bench: release
	@scripts/run-benchmarks

# The page's benchmarks in headless chromium (bench/web/bench.mjs): sizes, load times on
# loopback and on an emulated 4 Mbit/s line, frame work in a match, memory. Not in `make test`.
bench-web: web
	@scripts/bootstrap
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target gallowind-relay
	@GW_RELAY_EXE=build/release/app/gallowind-relay node bench/web/bench.mjs

clean:
	rm -rf build
