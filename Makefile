# The two commands of the quick start, and a few more for developers.
#   make play   installs what building and playing need (tools/packages-play.txt), builds
#               velk alone, without the tests, in build-play, and plays the sample quest in
#               a scratch folder
#   make test   installs the test tools as well (tools/packages-test.txt), builds everything
#               in build and runs all tests, the page's too (built in build/web by their
#               fixture)
#   make web    builds the page alone, in build/web/site
#   make windows  cross-builds velk.exe with MinGW-w64, in build/windows/velk.exe (the
#               tests under wine run it; the test set installs MinGW-w64 and wine)
# The two builds have folders of their own, so that neither reconfigures the other: a
# player who runs `make test` later keeps build-play as it was.
BUILD ?= build
PLAY_BUILD ?= $(BUILD)-play
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# Run before each configure: a build folder copied or moved with the project (cp -a) is
# configured afresh instead of being refused by CMake.
FRESH_CACHE = @bash tools/fresh-cache.sh .

.PHONY: all deps deps-play deps-test build build-play play test web windows bench install clean

all: build

deps: deps-test

deps-play:
	@bash tools/install-deps.sh play

deps-test:
	@bash tools/install-deps.sh test

# The page, in $(BUILD)/web/site: the target velk_page of the build of `make build`
# (cmake/page.cmake), which builds it with emscripten from the build's generated sources.
web: deps-test
	$(FRESH_CACHE) $(BUILD)
	cmake -S . -B $(BUILD) -DVELK_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target velk_page

# velk.exe, in $(BUILD)/windows/velk.exe: the target velk_windows of the build of `make build`
# (cmake/windows-host.cmake), which cross-compiles it with MinGW-w64 after the generated
# sources it takes from that build.
windows: deps-test
	$(FRESH_CACHE) $(BUILD)
	cmake -S . -B $(BUILD) -DVELK_WERROR=ON -DVELK_WINDOWS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target velk_windows

# velk and its man page only; warnings are made errors in the build of `make test`.
build-play: deps-play
	$(FRESH_CACHE) $(PLAY_BUILD)
	cmake -S . -B $(PLAY_BUILD) -DVELK_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(PLAY_BUILD) -j $(JOBS) --target velk

build: deps-test
	$(FRESH_CACHE) $(BUILD)
	cmake -S . -B $(BUILD) -DVELK_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

play: build-play
	@bash tools/play-sample.sh $(PLAY_BUILD)/velk

# The page's tests bring the page up to date first (the fixture web.page).
test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

bench: deps-test
	$(FRESH_CACHE) $(BUILD)-bench
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DVELK_BENCH=ON -DVELK_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	bash bench/run.sh $(BUILD)-bench
	bash bench/figures.sh $(BUILD)-bench

install: build-play
	cmake --install $(PLAY_BUILD)

clean:
	rm -rf $(BUILD) $(PLAY_BUILD) $(BUILD)-bench
