#!/usr/bin/env bash
# velk.exe under wine plays the bundled sample headless, with its keys and a fixed clock,
# exactly as velk does on Linux: the grown character file, the trace, the transcript, what
# it writes and its status are the same bytes.
#   tests/scripts/windows_sample.sh VELK SOURCE_DIR VELK_EXE
set -euo pipefail
velk=$(realpath "$1")
source_dir=$(realpath "$2")
velk_exe=$(realpath "$3")

fail() { echo "FAIL: $*"; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velk-windows-sample.XXXXXX")
# shellcheck source=tests/scripts/lib/wine.sh
source "$source_dir/tests/scripts/lib/wine.sh"
trap 'wine_stop; rm -rf "$scratch"' EXIT
wine_start "$scratch"

# Plays the sample in a folder of its own with the given program (velk, or wine and
# velk.exe); leaves the files and the status there.
play() {
  local folder=$1
  shift
  mkdir -p "$folder"
  cp "$source_dir"/examples/HERO.KMB "$source_dir"/examples/SAMPLE.VLK "$folder"/
  local status=0
  (cd "$folder" && "$@" --display=headless --fast --clock=12:00:00.00 \
    --keys-file="$source_dir/examples/sample.keys" --trace=trace.txt --transcript=transcript.txt \
    HERO SAMPLE > out.txt 2> err.txt) || status=$?
  echo "$status" > "$folder/status"
}

LC_ALL=C.UTF-8 play "$scratch/linux" "$velk"
play "$scratch/windows" wine_run "$velk_exe"

for file in status HERO.KMB trace.txt transcript.txt out.txt err.txt; do
  cmp -s "$scratch/linux/$file" "$scratch/windows/$file" ||
    fail "$file differs under wine: $(diff "$scratch/linux/$file" "$scratch/windows/$file" | head -n 8)"
done
# The sample grows the character and says so in its own words, through a DOS line too.
cmp -s "$source_dir/examples/HERO.KMB" "$scratch/windows/HERO.KMB" && fail "the character did not grow"
grep -q '階段の上から冷たい風が吹いてくる。' "$scratch/windows/transcript.txt" ||
  fail "the DOS line's Japanese output is not in the transcript"
[ "$(cat "$scratch/windows/status")" = 0 ] || fail "the sample ended with status $(cat "$scratch/windows/status")"
echo "velk.exe plays the sample as velk does: character, trace, transcript, output and status"
