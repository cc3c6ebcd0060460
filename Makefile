# Quorvel: `make` builds into build/, `make run` starts the window,
# `make test` runs every test. `run` and `test` first install any missing
# Debian packages.

BUILD_DIR ?= build
CMAKE_ARGS ?=
JOBS ?= $(shell nproc)

FUZZ_SECONDS ?= 60

.PHONY: all build deps run test test-sanitize test-thread lint fuzz bench package clean

all: build

build:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

deps:
	bash scripts/install-deps.sh

run: deps
	$(MAKE) build
	$(BUILD_DIR)/bin/quorvel

test: deps
	$(MAKE) build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The Debian package, in build/.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B build-sanitize -DQUORVEL_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/sanitizer/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The suite but the window and the page under ThreadSanitizer, with --jobs
# runs over large generated tables, books and result sheets.
test-thread: deps
	cmake -S . -B build-thread -DQUORVEL_THREAD_SANITIZE=ON -DQUORVEL_WINDOW=OFF -DQUORVEL_WEB=OFF $(CMAKE_ARGS)
	cmake --build build-thread -j $(JOBS)
	cd build-thread && \
	  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tools/sanitizer/tsan.supp \
	  ctest --output-on-failure -j $(JOBS) -E '^packaging_'

# clang-format and the chosen clang-tidy checks over the C++ sources.
lint: build
	bash tools/lint.sh $(BUILD_DIR)

# The libFuzzer targets, each run for FUZZ_SECONDS.
fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUORVEL_FUZZ=ON $(CMAKE_ARGS)
	cmake --build build-fuzz -j $(JOBS)
	bash tools/fuzz/run.sh build-fuzz/bin $(FUZZ_SECONDS)

# Benchmarks, each figure against a floor measured in the same run.
bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BENCH=ON -DQUORVEL_TESTS=OFF $(CMAKE_ARGS)
	cmake --build build-bench -j $(JOBS)
	bash bench/run.sh build-bench/bin

clean:
	rm -rf $(BUILD_DIR) build-sanitize build-thread build-fuzz build-bench
