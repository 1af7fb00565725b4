# Entry points: make test, make run, make efftest, make asan, make bench, make fuzz.
SHELL := /bin/bash
JOBS  ?= $(shell nproc)
BUILD ?= build

.PHONY: all deps build test run efftest asan tsan bench fuzz clean

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Every test passes on its first run: a test that needs a second try has a fault to mend, not to hide.
test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

# Only the game, its build-time tools and its data: the tests and benchmarks are `make test`'s.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target game
	cd $(BUILD)/game && ./velmorra_2

# The effect test harness: the demo field, a test character and any effect id typed in (efftest --help).
efftest: build
	cd $(BUILD)/game && ./efftest $(EFFTEST_ARGS)

asan: deps
	[ -f build-asan/build.ninja ] || cmake -S . -B build-asan -G Ninja -DASAN=ON -DBUILD_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan-suppressions.txt UBSAN_OPTIONS=print_stacktrace=1 ctest -j $(JOBS) --output-on-failure --timeout 1200

# The threaded parts (skinning pool, music thread and mixer, loader threads) under the thread sanitizer.
TSAN_TESTS ?= platform_tests platform_heavy_tests qlib_tests qlib_heavy_tests app_tests app_heavy_tests graphics_tests
tsan: deps
	[ -f build-tsan/build.ninja ] || cmake -S . -B build-tsan -G Ninja -DTSAN=ON -DBUILD_BENCH=OFF
	cmake --build build-tsan -j $(JOBS) --target $(TSAN_TESTS)
	cd build-tsan && TSAN_OPTIONS=second_deadlock_stack=1 ctest -j $(JOBS) --output-on-failure --timeout 1200 \
	  -L '^(platform|qlib|app|graphics)$$' -LE '^(gl|window)$$'

# Every benchmark program runs BENCH_REPETITIONS times, interleaved; the figure table closes the run
# (bench/BenchFigure.h declares its lines).
BENCH_REPETITIONS ?= 3
bench: deps
	[ -f build-bench/build.ninja ] || cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target benchmarks
	@rm -rf build-bench/results && mkdir -p build-bench/results
	@for b in build-bench/bin/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 \
	  --benchmark_repetitions=$(BENCH_REPETITIONS) --benchmark_enable_random_interleaving=true \
	  --benchmark_display_aggregates_only=true \
	  --benchmark_out=build-bench/results/$$(basename $$b).json --benchmark_out_format=json || exit 1; done
	@echo "== figures (medians of $(BENCH_REPETITIONS) interleaved runs)"
	@build-bench/bin/benchtable build-bench/results/*.json

FUZZ_SECONDS ?= 30
fuzz: deps
	[ -f build-fuzz/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DFUZZ=ON -DBUILD_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS)
	build-fuzz/bin/mkfuzzseeds build-fuzz/seeds .
	@# Each fuzzer: its options (fuzz/NAME.options), its corpus, then read only the seeds made in code and the
	@# inputs kept in tests/fuzz/NAME/. Findings land in build-fuzz/artifacts/NAME/. Every fuzzer runs; the
	@# ones that failed are listed at the end. Leaks of the libraries themselves are in fuzz/lsan.supp.
	@failed=; for f in build-fuzz/bin/fuzz_*; do n=$$(basename $$f); echo "== $$f"; \
	  mkdir -p build-fuzz/corpus/$$n build-fuzz/artifacts/$$n; kept=tests/fuzz/$${n#fuzz_}; \
	  [ -d $$kept ] || kept=; seeds=build-fuzz/seeds/$$n; [ -d $$seeds ] || seeds=; \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp:print_suppressions=0 \
	  $$f -max_total_time=$(FUZZ_SECONDS) $$(cat fuzz/$${n#fuzz_}.options 2>/dev/null) \
	    -artifact_prefix=build-fuzz/artifacts/$$n/ build-fuzz/corpus/$$n $$seeds $$kept || failed="$$failed $$n"; \
	  done; if [ -n "$$failed" ]; then echo "== failed:$$failed (findings in build-fuzz/artifacts/)"; exit 1; fi; \
	  echo "== every fuzz target ran clean"

clean:
	rm -rf $(BUILD) build-asan build-bench build-fuzz
