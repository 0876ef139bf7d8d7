#!/usr/bin/env bash
# velk.exe's PNG pictures: the bundled sample played headless with --snapshots, by velk on
# Linux (libpng) and by velk.exe under wine (its own writer, without compression): the same
# snapshot files, each picture decoded to the same pixels.
#   tests/scripts/windows_snapshots.sh VELK SOURCE_DIR VELK_EXE
set -euo pipefail
velk=$(realpath "$1")
source_dir=$(realpath "$2")
velk_exe=$(realpath "$3")

fail() { echo "FAIL: $*"; exit 1; }
command -v convert >/dev/null || fail "convert is missing (tools/install-deps.sh installs it)"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velk-windows-snapshots.XXXXXX")
# shellcheck source=tests/scripts/lib/wine.sh
source "$source_dir/tests/scripts/lib/wine.sh"
trap 'wine_stop; rm -rf "$scratch"' EXIT
wine_start "$scratch"

play() {
  local folder=$1
  shift
  mkdir -p "$folder"
  cp "$source_dir"/examples/HERO.KMB "$source_dir"/examples/SAMPLE.VLK "$folder"/
  local status=0
  (cd "$folder" && "$@" --display=headless --fast --no-shell --clock=12:00:00.00 \
    --keys-file="$source_dir/examples/sample.keys" --snapshots=shots \
    HERO SAMPLE > out.txt 2> err.txt) || status=$?
  echo "$status" > "$folder/status"
}

LC_ALL=C.UTF-8 play "$scratch/linux" "$velk"
play "$scratch/windows" wine_run "$velk_exe"
cmp -s "$scratch/linux/status" "$scratch/windows/status" ||
  fail "the status differs: $(cat "$scratch/linux/status") and $(cat "$scratch/windows/status"): $(cat "$scratch/windows/err.txt")"
(cd "$scratch/linux/shots" && ls) > "$scratch/linux.list"
(cd "$scratch/windows/shots" && ls) > "$scratch/windows.list"
cmp -s "$scratch/linux.list" "$scratch/windows.list" ||
  fail "other snapshot files: $(diff "$scratch/linux.list" "$scratch/windows.list" | head -n 5)"
count=$(wc -l < "$scratch/linux.list")
[ "$count" -gt 5 ] || fail "only $count snapshots"
while IFS= read -r shot; do
  convert "$scratch/linux/shots/$shot" -depth 8 "rgb:$scratch/linux.rgb"
  convert "$scratch/windows/shots/$shot" -depth 8 "rgb:$scratch/windows.rgb"
  cmp -s "$scratch/linux.rgb" "$scratch/windows.rgb" || fail "$shot shows other pixels under wine"
done < "$scratch/linux.list"
echo "velk.exe wrote the $count snapshots of the sample with the pixels of velk's"
