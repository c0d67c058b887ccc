# Two commands on a fresh machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
# What `make run` plays: the window once there is one; without it, the bot through the levels.
ARGS ?= play
CTEST_FLAGS = --output-on-failure -j $(JOBS) --timeout 600

# How many times `make soak` kills the game.
SOAK_KILLS ?= 200

.PHONY: run test build bench deps dev asan tsan fuzz clean soak

deps:
	./scripts/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

run: build
	./build/release/app/pounce $(ARGS)

dev: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS) --target engine_thread_tests platform_thread_tests ads_thread_tests promo_tests

test: dev asan tsan
	ctest --test-dir build/dev $(CTEST_FLAGS)
	ctest --test-dir build/asan $(CTEST_FLAGS)
	ctest --test-dir build/tsan $(CTEST_FLAGS) -L threads

bench: build
	cmake --build --preset release -j $(JOBS) --target benchmarks
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

# Kills the game with SIGKILL at random moments of scripted play, SOAK_KILLS times, and checks after each kill
# that no acknowledged write is lost, the store passes its integrity check and no cache file is torn.
soak: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target pounce pounce_soak
	./build/release/tools/pounce_soak --kills $(SOAK_KILLS)

# Every fuzz target for FUZZ_SECONDS each, FUZZ_PARALLEL at once (clang's libFuzzer; outside `make test`).
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_PARALLEL=$(FUZZ_PARALLEL) JOBS=$(JOBS) ./scripts/fuzz

clean:
	rm -rf build
