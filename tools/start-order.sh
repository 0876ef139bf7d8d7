#!/usr/bin/env bash
# The functions of velk that a start to the first key wait runs (the headless run of the
# sample character on a quest that waits at once), written to cmake/start_order.txt: the
# link lays them out together (CMakeLists.txt), so that the start maps a few pages of the
# program instead of pages all over it. A name that is no longer there is passed over, a
# new function of the start is laid out where it falls: the list only makes the start
# quicker, and is brought up to date by running this again on a Release build.
#   tools/start-order.sh VELK_BINARY
# valgrind (callgrind) lists the functions run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: tools/start-order.sh VELK_BINARY" >&2
  exit 2
fi
velk=$(realpath "$1")
command -v valgrind > /dev/null || { echo "tools/start-order.sh: valgrind is not installed" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/velk-start-order.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here/examples/HERO.KMB" "$work/"
printf 'WAIT\r\nEND\r\n' > "$work/FIRST.VLK"
# The run ends at the wait with status 3: no key is given.
(cd "$work" && env -i PATH="$PATH" LANG=C.UTF-8 valgrind --tool=callgrind --demangle=no \
  --compress-strings=no --callgrind-out-file="$work/calls" "$velk" --display=headless --fast \
  --mute --no-shell --clock=12:00:00.00 HERO FIRST > /dev/null 2>&1) || [ $? -eq 3 ]
out=$here/cmake/start_order.txt
{
  echo "# The functions a start runs, laid out together by the link (tools/start-order.sh)."
  awk -v object="ob=$velk" '/^ob=/ { ours = $0 == object } /^fn=/ && ours { sub(/^fn=/, ""); print }' \
    "$work/calls" | grep -v -e '^(below main)$' -e '^0x' | LC_ALL=C sort -u
} > "$out"
echo "$(($(wc -l < "$out") - 1)) functions in $out"
