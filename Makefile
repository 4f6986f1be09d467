# QuentarLite developer commands. See README.md.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
# Tests spend much of their time waiting (program starts, X servers, peers,
# time-outs), so twice as many run at once as there are cores, and never
# fewer than eight: the four desktop scenarios a small machine runs at once
# (CMakeLists.txt) leave room for four other tests beside them.
TEST_JOBS  ?= $(shell n=$$(( $$(nproc) * 2 )); [ $$n -lt 8 ] && n=8; echo $$n)
# Seconds each fuzz harness mutates its seeds in `make fuzz`, and the fuzz
# build's optimisation level (CI's short check builds at 0: CMakeLists.txt).
FUZZ_SECONDS ?= 5
FUZZ_OPT ?= 2
CMAKE_ARGS ?=
# The device-sized sample folder the build writes (the small bundled one,
# samples/exported_images, when the build has none).
SAMPLE     ?= $(BUILD)/samples/exported_images

export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true

.PHONY: all deps configure build test test-busy sanitize tsan bench fuzz run clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The desktop scenarios each hold a slot of the build's ctest-resources.json
# (one per two cores, at least two), however many other tests run beside them.
# The capture tests run after the others: one of them that its time-out ended
# (SANE's test backend now and then locks up: tests/capture/CMakeLists.txt)
# runs once more.
test: build
	cd $(BUILD) && { QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(TEST_JOBS) \
	  --resource-spec-file ctest-resources.json -LE '^capture_tests$$'; others=$$?; \
	  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(TEST_JOBS) \
	  --resource-spec-file ctest-resources.json -L '^capture_tests$$' --repeat after-timeout:2; \
	  capture=$$?; test $$others -eq 0 && test $$capture -eq 0; }

# The same while stress-ng loads every core: the desktop scenarios three
# times in a row, then every test once; every round runs and the end lists
# them all (scripts/test-busy.sh). LOAD=heavy: four CPU workers a core and
# I/O workers beside them.
LOAD ?= normal
test-busy: build
	bash scripts/install-deps.sh scripts/deps-busy.txt
	bash scripts/test-busy.sh $(BUILD) $(TEST_JOBS) $(LOAD)

# The tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(MAKE) test BUILD=build-asan BUILD_TYPE=Debug CMAKE_ARGS="-DQL_SANITIZE=ON"

# The test programs whose code under test starts threads, under
# ThreadSanitizer (suppressions: scripts/tsan.supp, set by the build), and
# the program itself built with it. The build names the programs (each with
# its tests' label) in build-tsan/tsan-programs.txt (cmake/QL.cmake,
# ql_write_threaded_tests): among them the OpenGL programs (the viewer's
# reconstruction window, the volume panel) and the desktop scenarios, which
# drive the sanitized QuentarLite and fail on any report in its log.
# TSAN_ONLY: an extended regular expression; only the listed programs it
# matches are built and run (TSAN_ONLY=desktop_tests, TSAN_ONLY='patients|dicomnet').
# CTEST_ARGS reaches ctest (CTEST_ARGS='-R StartFailures').
TSAN_ONLY ?= .
CTEST_ARGS ?=
tsan:
	bash scripts/install-deps.sh
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQL_SANITIZE=thread $(CMAKE_ARGS)
	@programs=$$(awk -v only='$(TSAN_ONLY)' '$$1 ~ only {print $$1}' build-tsan/tsan-programs.txt); \
	  labels=$$(awk -v only='$(TSAN_ONLY)' '$$1 ~ only {print $$2}' build-tsan/tsan-programs.txt | paste -sd '|'); \
	  test -n "$$programs" || { echo "make tsan: no threaded test program matches '$(TSAN_ONLY)'" >&2; exit 2; }; \
	  echo "== under ThreadSanitizer:" $$programs; \
	  cmake --build build-tsan -j $(JOBS) --target $$programs && \
	  cd build-tsan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(TEST_JOBS) \
	    --resource-spec-file ctest-resources.json -L "^($$labels)\$$" $(CTEST_ARGS)

bench:
	bash scripts/install-deps.sh scripts/deps-build.txt scripts/deps-extra.txt
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQL_TESTS=OFF -DQL_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@rm -f build-bench/bench-summary.rows
	@for b in build-bench/bench/*/*_bench; do echo "== $$b"; \
	  QL_BENCH_SUMMARY=$(CURDIR)/build-bench/bench-summary.rows $$b || exit 1; done
	@{ echo "| benchmark | project median ms | baseline median ms | ratio | target | met |"; \
	   echo "|---|---|---|---|---|---|"; cat build-bench/bench-summary.rows; } > build-bench/bench-summary.md
	@echo; echo "== summary (build-bench/bench-summary.md)"; cat build-bench/bench-summary.md

# The harnesses alone (not the program) built with clang, then each run on
# its own seeds for FUZZ_SECONDS seconds (0: the seeds only). CMAKE_ARGS
# reaches this build too (CI sets -DQL_WERROR=ON for both compilers).
fuzz:
	bash scripts/install-deps.sh scripts/deps-build.txt scripts/deps-fuzz.txt
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_TESTS=OFF -DQL_FUZZ=ON -DQL_FUZZ_OPT=$(FUZZ_OPT) $(CMAKE_ARGS)
	cmake --build build-fuzz -j $(JOBS) --target fuzz_harnesses
	bash scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

# Builds only what the viewer needs (the `viewer` target: the program and
# the sample folder it opens), not the tests. A SAMPLE given on the command
# line or in the environment must be a folder; the default one falls back to
# the bundled samples until the build has written it.
run: run-sample configure
	cmake --build $(BUILD) -j $(JOBS) --target viewer
	@folder='$(SAMPLE)'; [ -d "$$folder" ] || folder=samples/exported_images; \
	  set -x; bash scripts/run-viewer.sh '$(BUILD)/app/QuentarLite' "$$folder"

.PHONY: run-sample
run-sample:
	@if [ "$(origin SAMPLE)" != file ] && [ ! -d '$(SAMPLE)' ]; then \
	  echo "make run: SAMPLE='$(SAMPLE)' is not a folder" >&2; exit 2; fi

clean:
	rm -rf $(BUILD) build-asan build-tsan build-bench build-fuzz
