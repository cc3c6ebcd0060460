# Quorvel: `make` builds into build/, `make run` starts the window,
# `make test` runs every test. `run` and `test` first install any missing
# Debian packages.

BUILD_DIR ?= build
CMAKE_ARGS ?=
JOBS ?= $(shell nproc)

.PHONY: all build deps run test clean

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

clean:
	rm -rf $(BUILD_DIR)
