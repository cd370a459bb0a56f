# Gallowind: `make play` builds and starts the game, `make test` builds and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: play test bootstrap debug release bench clean

bootstrap:
	@scripts/bootstrap

release: bootstrap
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

debug: bootstrap
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)

play: release
	./build/release/app/gallowind $(ARGS)

test: debug
	@ctest --preset debug -j $(JOBS)

bench: release
	@scripts/run-benchmarks

clean:
	rm -rf build
