# The two commands of the quick start, and a few more for developers.
#   make play   installs what building and playing need (tools/packages-play.txt), builds
#               velk alone, without the tests, in build-play, and plays the sample quest in
#               a scratch folder
#   make test   installs the test tools as well (tools/packages-test.txt), builds everything
#               in build and the page in build-web, and runs all tests
#   make web    builds the page alone, in build-web/site
# The two builds have folders of their own, so that neither reconfigures the other: a
# player who runs `make test` later keeps build-play as it was.
BUILD ?= build
PLAY_BUILD ?= $(BUILD)-play
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# Run before each configure: a build folder copied or moved with the project (cp -a) is
# configured afresh instead of being refused by CMake.
FRESH_CACHE = @bash tools/fresh-cache.sh .

.PHONY: all deps deps-play deps-test build build-play play test web bench install clean

all: build

deps: deps-test

deps-play:
	@bash tools/install-deps.sh play

deps-test:
	@bash tools/install-deps.sh test

# The page, in $(WEB_BUILD)/site: a native build generates the font and the CP932 tables
# ($(WEB_BUILD)/host), emscripten builds the module ($(WEB_BUILD)/wasm). Debian's node does
# not search Debian's own module folder, where emscripten's linker finds acorn.
WEB_BUILD ?= build-web
web: deps-test
	$(FRESH_CACHE) $(WEB_BUILD)/host $(WEB_BUILD)/wasm
	cmake -S . -B $(WEB_BUILD)/host -DVELK_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(WEB_BUILD)/host -j $(JOBS) --target velk_web_sources
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD)/wasm -DCMAKE_BUILD_TYPE=Release \
	  -DVELK_WERROR=ON -DVELK_HOST_BUILD=$(abspath $(WEB_BUILD))/host -DVELK_SITE_DIR=$(abspath $(WEB_BUILD))/site
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD)/wasm -j $(JOBS)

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

# The page is built first: the Chromium test plays it (tests/scripts/web_chromium.sh).
test: build web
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
	rm -rf $(BUILD) $(PLAY_BUILD) $(BUILD)-bench $(WEB_BUILD)
