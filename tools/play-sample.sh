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
exec "$velk" HERO SAMPLE
