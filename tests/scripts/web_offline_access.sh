#!/usr/bin/env bash
# The page offline and for keyboards and screen readers, in a real headless Chromium
# (web_offline_access.py drives it through Selenium): installable (its manifest and icons),
# kept by its service worker and played again from a reload with the server stopped, a new
# build taking the old one's place at the next visit; the screen's text in the live region
# after a PRINT, as the native transcript has it; every control reached with Tab and
# Shift+Tab and the keys back on the screen after one is used; every control named; the
# page's own texts in contrast with their backgrounds.
#
#   bash web_offline_access.sh VELK_BINARY SOURCE_DIR SITE
#
# Skipped (77) only where Chromium cannot start.
set -euo pipefail
# shellcheck source=tests/scripts/lib/web.sh
source "$2/tests/scripts/lib/web.sh"
web_start "$1" "$2" "$3" index.html velk.js velk.wasm page-gothic.woff2 service-worker.js \
  manifest.webmanifest icon-192.png icon-512.png

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-web-reach.XXXXXX")
trap '[ -n "${VELK_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

headless() { "$velk" --display=headless --no-shell --clock=12:00:00.00 "$@"; }

# The sample played to its end: the grown character the offline page must make too.
mkdir "$work/played"
cp "$source_dir"/examples/HERO.KMB "$source_dir"/examples/SAMPLE.VLK "$work/played/"
(cd "$work/played" && headless --keys-file="$source_dir/examples/sample.keys" HERO SAMPLE) ||
  fail "the headless run of the sample failed"

# A quest that prints past the bottom of the text window and waits: its transcript holds
# what the live region must say at the wait.
mkdir "$work/lantern"
cp "$source_dir"/examples/HERO.KMB "$work/lantern/"
{
  for i in $(seq 1 28); do printf 'PRINT\r\nLine %d of the lantern\r\n' "$i"; done
  printf 'PRINT\r\n灯りがともりました。\r\nWAIT\r\nEND\r\n'
} | iconv -f UTF-8 -t CP932 > "$work/lantern/LANTERN.VLK"
status=0
(cd "$work/lantern" && headless --keys='\r' --transcript=LANTERN.TXT HERO LANTERN 2>/dev/null) ||
  status=$?
[ "$status" -eq 3 ] || fail "the headless run of the lantern quest ended with $status, not 3"

"$python" "$source_dir/tests/scripts/web_offline_access.py" "$site" "$work" "$source_dir" "$velk"
