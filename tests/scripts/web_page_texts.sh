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
# shellcheck source=tests/scripts/lib/web.sh
source "$2/tests/scripts/lib/web.sh"
web_start "$1" "$2" "$3" index.html velk.js velk.wasm page-gothic.woff2
"$python" -c 'import fontTools, brotli' 2>/dev/null ||
  fail "python3-fonttools or python3-brotli is missing (tools/install-deps.sh test installs them)"

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-web-texts.XXXXXX")
trap '[ -n "${VELK_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

"$python" "$source_dir/tests/scripts/web_page_texts.py" "$site" "$work" "$source_dir" "$velk"
