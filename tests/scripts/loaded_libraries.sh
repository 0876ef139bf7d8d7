#!/usr/bin/env bash
# A headless run to its first key wait loads no library it does not use: libpng and zlib
# come in only when a picture is written, and then the picture is a PNG; SDL2 only with a
# window. The dynamic loader says what it loads (LD_DEBUG=files, glibc's).
#   tests/scripts/loaded_libraries.sh VELK SOURCE_DIR
set -euo pipefail
velk=$(realpath "$1")
source_dir=$2

fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-loaded.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$source_dir/examples/HERO.KMB" "$work/"
printf 'WAIT\r\nEND\r\n' > "$work/FIRST.VLK"

# The libraries one run loads, one name a line, into the file $1; the run ends at its key
# wait (status 3).
loaded() {
  local into=$1 status=0
  shift
  (cd "$work" && LD_DEBUG=files "$velk" --display=headless --fast --mute --no-shell \
    --clock=12:00:00.00 --keys= "$@" HERO FIRST > /dev/null 2> "$work/said.txt") || status=$?
  [ "$status" -eq 3 ] || fail "the run ended with status $status, not at its key wait: $(cat "$work/said.txt")"
  grep -o 'file=[^ ]*' "$work/said.txt" | sed 's|^file=||; s|.*/||' | sort -u > "$into" || true
}

loaded "$work/plain.txt"
grep -q . "$work/plain.txt" || { echo "SKIP: the dynamic loader says nothing of what it loads"; exit 77; }
plain=$(cat "$work/plain.txt")
for library in libpng libz libSDL2; do
  if grep -q "^$library" <<< "$plain"; then fail "a plain run loads $library: $plain"; fi
done

mkdir "$work/shots"
loaded "$work/with_pictures.txt" --snapshots=shots
with_pictures=$(cat "$work/with_pictures.txt")
grep -q '^libpng' <<< "$with_pictures" || fail "a run with snapshots did not load libpng: $with_pictures"
shot=$(cd "$work/shots" && compgen -G 'frame-*.png' | head -n 1) || fail "no snapshot was written"
[ "$(head -c 8 "$work/shots/$shot" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "the snapshot $shot is not a PNG"
echo "PASS"
