# The two commands of the quick start, and a few more for developers.
#   make play   build velk and play the sample quest in a scratch folder
#   make test   build everything and run all tests
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps build play test bench install clean

all: build

deps:
	@bash tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DVELK_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

play: build
	@bash tools/play-sample.sh $(BUILD)/velk

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DVELK_BENCH=ON -DVELK_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	bash bench/run.sh $(BUILD)-bench
	bash bench/figures.sh $(BUILD)-bench

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-bench
