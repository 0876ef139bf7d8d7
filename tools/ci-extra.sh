#!/usr/bin/env bash
# The CI steps after `make test`: the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short run of every fuzz target.
#   tools/ci-extra.sh            (VELK_CI_FUZZ_SECONDS: seconds per fuzz target, default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
started=$(date +%s)

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)"
mkdir -p build-asan
# No -Werror here: the sanitizers make GCC warn falsely (maybe-uninitialized in the
# standard library); the warnings are checked by the plain build of `make test`.
# velk.exe and the page are left out: they are built without the sanitizers (MinGW-w64's
# and emscripten's compilers), and `make test` has built and tested both already.
cmake -S . -B build-asan -DVELK_SANITIZE=ON -DVELK_WINDOWS=OFF -DVELK_WEB=OFF \
  > build-asan/configure.log 2>&1 ||
  { cat build-asan/configure.log; exit 1; }
cmake --build build-asan -j "$jobs" > build-asan/build.log 2>&1 || { tail -50 build-asan/build.log; exit 1; }
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0"
if ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 900 > build-asan/test.log 2>&1; then
  sed -n "/tests passed/,\$p" build-asan/test.log
else
  grep -v ' Passed \| Start ' build-asan/test.log
  exit 1
fi
echo "== sanitizer tests took $(( $(date +%s) - started )) s"

fuzz_started=$(date +%s)
echo "== fuzz targets, ${VELK_CI_FUZZ_SECONDS:-30} s each"
tools/fuzz.sh "${VELK_CI_FUZZ_SECONDS:-30}"
echo "== fuzzing took $(( $(date +%s) - fuzz_started )) s"
