#!/usr/bin/env bash
# The number form in the browser build, whose C++ library has no floating-point charconv
# (console/machine/number_form.cpp goes through printf and strtof there): the forms of many floats
# and the readings of many texts, written by tests/web/number_forms.cpp built natively and
# by emscripten (run under node), must be the same bytes.
#
#   bash web_number_forms.sh VELK_BINARY SOURCE_DIR
#
# The browser build is SOURCE_DIR/build-web (make web); a missing one is built here.
set -euo pipefail
native=$(cd "$(dirname "$1")" && pwd)/velk_number_forms
source_dir=$(cd "$2" && pwd)

fail() { echo "FAIL: $*"; exit 1; }

[ -x "$native" ] || fail "$native is missing (built with the tests)"
command -v node >/dev/null || fail "node is missing (tools/install-deps.sh test installs emscripten)"
wasm=$source_dir/build-web/wasm/velk_number_forms.js
if [ ! -f "$wasm" ]; then
  echo "building the browser build: make web"
  mkdir -p "$source_dir/build-web"
  (unset MAKEFLAGS MFLAGS MAKELEVEL; flock "$source_dir/build-web/.lock" make -C "$source_dir" web) ||
    fail "make web failed"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-number-forms.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$native" > "$work/native.txt"
node --no-experimental-fetch "$wasm" > "$work/browser.txt"
[ -s "$work/native.txt" ] || fail "the native build wrote nothing"
if ! cmp -s "$work/native.txt" "$work/browser.txt"; then
  echo "the first lines that differ (native, then browser):"
  diff "$work/native.txt" "$work/browser.txt" | head -20
  fail "the browser build's number forms differ from the native build's"
fi
echo "$(wc -l < "$work/native.txt") number forms and readings alike in both builds"
