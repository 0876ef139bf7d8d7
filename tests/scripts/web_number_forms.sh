#!/usr/bin/env bash
# The number form in the browser build, whose C++ library has no floating-point charconv
# (console/machine/number_form.cpp goes through printf and strtof there): the forms of many floats
# and the readings of many texts, written by tests/web/number_forms.cpp built natively and
# by emscripten (run under node), must be the same bytes.
#
#   bash web_number_forms.sh NATIVE_NUMBER_FORMS BROWSER_NUMBER_FORMS_JS
#
# The two programs of the build (the browser's is built with the page, by the target
# velk_page, which the tests' fixture brings up to date before this test).
set -euo pipefail
native=$1
wasm=$2

fail() { echo "FAIL: $*"; exit 1; }

[ -x "$native" ] || fail "$native is missing (built with the tests)"
command -v node >/dev/null || fail "node is missing (tools/install-deps.sh test installs emscripten)"
[ -f "$wasm" ] || fail "$wasm is missing: it is built with the page, by the target velk_page"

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
