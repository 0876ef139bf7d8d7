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
# shellcheck source=tests/scripts/lib/web.sh
source "$2/tests/scripts/lib/web.sh"
web_start "$1" "$2" "$3" index.html velk.js velk.wasm

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-web-touch.XXXXXX")
trap '[ -n "${VELK_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
[ -z "${VELK_KEEP_WORK:-}" ] || echo "work: $work"
export LC_ALL=C.UTF-8

"$python" "$source_dir/tests/scripts/web_touch.py" "$site" "$work" "$source_dir" "$velk"
