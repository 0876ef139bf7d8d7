#!/usr/bin/env bash
# velk.exe under wine plays the bundled sample headless, with its keys and a fixed clock,
# exactly as velk does on Linux: the grown character file, the trace, the transcript, what
# it writes and its status are the same bytes, and its snapshots the same pixels.
#   tests/scripts/windows_sample.sh VELK SOURCE_DIR VELK_EXE
set -euo pipefail
velk=$(realpath "$1")
source_dir=$(realpath "$2")
velk_exe=$(realpath "$3")

fail() { echo "FAIL: $*"; exit 1; }

# The same language for both programs, whatever the environment of the tests says.
export LC_ALL=C.UTF-8
unset LANGUAGE

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velk-windows-sample.XXXXXX")
# shellcheck source=tests/scripts/lib/wine.sh
source "$source_dir/tests/scripts/lib/wine.sh"
trap 'wine_stop; rm -rf "$scratch"' EXIT
wine_start "$scratch"

# Plays the sample in a folder of its own with the given program (velk, or wine and
# velk.exe) and its options first (NO_OPTIONS for none); leaves the files and the status
# there.
play() {
  local folder=$1 options=$2
  shift 2
  mkdir -p "$folder"
  cp "$source_dir"/examples/HERO.KMB "$source_dir"/examples/SAMPLE.VLK "$folder"/
  local status=0
  [ "$options" != NO_OPTIONS ] || options=""
  # shellcheck disable=SC2086  # the options are words
  (cd "$folder" && "$@" $options --display=headless --fast --clock=12:00:00.00 \
    --keys-file="$source_dir/examples/sample.keys" --trace=trace.txt --transcript=transcript.txt \
    HERO SAMPLE > out.txt 2> err.txt) || status=$?
  echo "$status" > "$folder/status"
}

for options in NO_OPTIONS --no-shell; do
  play "$scratch/linux$options" "$options" "$velk"
  play "$scratch/windows$options" "$options" wine_run "$velk_exe"
  for file in status HERO.KMB trace.txt transcript.txt out.txt err.txt; do
    cmp -s "$scratch/linux$options/$file" "$scratch/windows$options/$file" ||
      fail "$options: $file differs under wine: $(diff "$scratch/linux$options/$file" \
        "$scratch/windows$options/$file" | head -n 8)"
  done
done
grep -q '階段の上から冷たい風が吹いてくる。' "$scratch/windows--no-shell/transcript.txt" &&
  fail "--no-shell ran the DOS line"
mv "$scratch/windowsNO_OPTIONS" "$scratch/windows"
# The sample grows the character and says so in its own words, through a DOS line too.
cmp -s "$source_dir/examples/HERO.KMB" "$scratch/windows/HERO.KMB" && fail "the character did not grow"
grep -q '階段の上から冷たい風が吹いてくる。' "$scratch/windows/transcript.txt" ||
  fail "the DOS line's Japanese output is not in the transcript"
[ "$(cat "$scratch/windows/status")" = 0 ] || fail "the sample ended with status $(cat "$scratch/windows/status")"

# The snapshots: one picture for each trace frame, the same pixels as the Linux build's
# (velk.exe writes its PNG files itself, deflated otherwise).
for kind in linux windows; do
  runner=("$velk")
  [ "$kind" = linux ] || runner=(wine_run "$velk_exe")
  play "$scratch/shots-$kind" --snapshots=shots "${runner[@]}"
done
linux_frames=$(cd "$scratch/shots-linux/shots" && ls)
windows_frames=$(cd "$scratch/shots-windows/shots" && ls)
if [ -z "$linux_frames" ] || [ "$linux_frames" != "$windows_frames" ]; then
  fail "the snapshots are not the same frames: $(wc -w <<< "$linux_frames") and $(wc -w <<< "$windows_frames")"
fi
for frame in $linux_frames; do
  convert "$scratch/shots-linux/shots/$frame" "rgb:$scratch/linux.rgb"
  convert "$scratch/shots-windows/shots/$frame" "rgb:$scratch/windows.rgb" ||
    fail "$frame of velk.exe is no PNG file"
  cmp -s "$scratch/linux.rgb" "$scratch/windows.rgb" || fail "$frame has other pixels under wine"
done

# The empty DOS line's "$ " loop: each line starts in the folder the line before ended in,
# through cmd.exe as through /bin/sh.
for kind in linux windows; do
  folder="$scratch/loop-$kind"
  mkdir -p "$folder/sub"
  cp "$source_dir/examples/HERO.KMB" "$folder/"
  printf 'DOS\r\n\r\nEND\r\n' > "$folder/LOOP.VLK"
  printf 'cd sub\recho made>made.txt\rexit\r' > "$folder/loop.keys"
  runner=("$velk")
  [ "$kind" = linux ] || runner=(wine_run "$velk_exe")
  (cd "$folder" && "${runner[@]}" --display=headless --fast --keys-file=loop.keys HERO LOOP \
    > out.txt 2> err.txt) || true
  if [ ! -f "$folder/sub/made.txt" ] || [ -e "$folder/made.txt" ]; then
    fail "$kind: the loop's second line did not start where the first ended: $(cat "$folder/err.txt")"
  fi
done
echo "velk.exe plays the sample as velk does: character, trace, transcript, output and status"
