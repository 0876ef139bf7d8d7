#!/usr/bin/env bash
# The page on a phone, by taps alone, in a real headless Chromium with mobile emulation
# (web_touch.py drives it through Selenium): the sample played to its end upright and on
# its side, the screen in view at every step, the grown character against a headless run
# of the same keys.
#
#   bash web_touch.sh VELK_BINARY SOURCE_DIR SITE
#
# Skipped (77) only where Chromium cannot start. VELK_KEEP_WORK keeps the screenshots.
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
for file in index.html velk.js velk.wasm; do
  [ -f "$site/$file" ] || fail "$site/$file is missing: the page is built by the target velk_page"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-web-touch.XXXXXX")
trap '[ -n "${VELK_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
[ -z "${VELK_KEEP_WORK:-}" ] || echo "work: $work"
export LC_ALL=C.UTF-8

"$python" "$source_dir/tests/scripts/web_touch.py" "$site" "$work" "$source_dir" "$velk"
