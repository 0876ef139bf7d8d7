#!/usr/bin/env bash
# The page's own words in a real headless Chromium (web_page_texts.py drives it through
# Selenium): the page in Japanese for a browser that prefers it, drawn in the page's web
# font, the language switch, and the messages and downloads of the files and runs the page
# meets, against the native program's runs and --check.
#
#   bash web_page_texts.sh VELK_BINARY SOURCE_DIR SITE
#
# Skipped (77) only where Chromium cannot start.
set -euo pipefail
velk=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$(cd "$2" && pwd)
site=$3

fail() { echo "FAIL: $*"; exit 1; }

python=/usr/bin/python3
for tool in "$python" /usr/bin/chromium /usr/bin/chromedriver; do
  [ -x "$tool" ] || fail "$tool is missing (tools/install-deps.sh test installs it)"
done
"$python" -c 'import selenium' 2>/dev/null ||
  fail "python3-selenium is missing (tools/install-deps.sh test installs it)"
"$python" -c 'import fontTools, brotli' 2>/dev/null ||
  fail "python3-fonttools or python3-brotli is missing (tools/install-deps.sh test installs them)"
for file in index.html velk.js velk.wasm page-gothic.woff2; do
  [ -f "$site/$file" ] || fail "$site/$file is missing: the page is built by the target velk_page"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-web-texts.XXXXXX")
trap '[ -n "${VELK_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

"$python" "$source_dir/tests/scripts/web_page_texts.py" "$site" "$work" "$source_dir" "$velk"
