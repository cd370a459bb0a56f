# Gallowind: `make play` builds and starts the game, `make test` builds and runs every test,
# `make test-fast` only the unit lane (no windows, no relay process, no soaks).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: play test test-fast check-format bootstrap debug release game bench clean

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

play: game
	./build/release/app/gallowind $(ARGS)

test: debug
	@ctest --preset debug -j $(JOBS)

test-fast: debug
	@ctest --preset debug -j $(JOBS) -L unit

check-format:
	@scripts/check-format

bench: release
	@scripts/run-benchmarks

clean:
	rm -rf build
