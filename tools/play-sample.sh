#!/usr/bin/env bash
# Plays the bundled sample quest in a scratch folder, so that the bundled files are never
# rewritten by a won battle. Uses the window when a display is there, else the terminal.
set -euo pipefail
velk=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velk-play.XXXXXX")
cp "$here"/examples/*.KMB "$here"/examples/*.VLK "$scratch"/
cd "$scratch"
echo "Playing in $scratch (the grown character stays there)."
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && ! { [ -t 0 ] && [ -t 1 ]; }; then
  echo "No window or terminal here: playing the sample with scripted keys instead."
  status=0
  "$velk" --display=headless --fast --clock=12:00:00.00 --keys-file="$here/examples/sample.keys" \
    HERO SAMPLE || status=$?
  echo "The quest ended with status $status. The character after it:"
  NO_COLOR=1 "$velk" --show HERO.KMB
  exit "$status"
fi
# The terminal shows the quest in the locale's character set. With no locale at all (the C
# locale's ASCII, as in a fresh container) the sample is played in C.UTF-8, which every
# Debian system has and every terminal today shows; any other locale is the player's own.
if [ "$(locale charmap 2>/dev/null)" = ANSI_X3.4-1968 ]; then
  echo "No locale is set: playing in C.UTF-8."
  export LC_ALL=C.UTF-8
fi
exec "$velk" HERO SAMPLE
