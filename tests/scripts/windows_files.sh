#!/usr/bin/env bash
# velk.exe under wine meets the files of a run as velk does on Linux: for each case of the
# table below both play the sample in a folder of their own, and end with the same status,
# write the same words to standard output and standard error, and leave the same
# character file; and both refuse a bad command line in the same words. A drive-letter path (Z:\...) is the Linux path as wine names it; the
# two spellings of the folder are made one before the words are compared.
#   tests/scripts/windows_files.sh VELK SOURCE_DIR VELK_EXE
set -euo pipefail
velk=$(realpath "$1")
source_dir=$(realpath "$2")
velk_exe=$(realpath "$3")

fail() { echo "FAIL: $*"; exit 1; }

# The same language for both programs, whatever the environment of the tests says.
export LC_ALL=C.UTF-8
unset LANGUAGE

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velk-windows-files.XXXXXX")
# shellcheck source=tests/scripts/lib/wine.sh
source "$source_dir/tests/scripts/lib/wine.sh"
trap 'wine_stop; rm -rf "$scratch"' EXIT
wine_start "$scratch"

keys="$source_dir/examples/sample.keys"
head -c 20 "$keys" > "$scratch/short.keys"

# Each case: its name | what the folder holds (setup below) | the character | the quest |
# the keys file.
cases=(
  "a save over an existing character|sample|HERO|SAMPLE|$keys"
  "japanese name|japanese|勇者|SAMPLE|$keys"
  "drive-letter path|sample|HERO|@FOLDER@/SAMPLE.VLK|$keys"
  "missing quest in a drive-letter path|sample|HERO|@FOLDER@/NOPE|$keys"
  "missing folder in a drive-letter path|sample|HERO|@FOLDER@/NOWHERE/NOPE|$keys"
  "read-only character|read-only|HERO|SAMPLE|$keys"
  "missing quest|sample|HERO|NOPE|$keys"
  "missing character|sample|NOBODY|SAMPLE|$keys"
  "keys running out|sample|HERO|SAMPLE|$scratch/short.keys"
)

setup() {
  local kind=$1 folder=$2
  mkdir -p "$folder"
  cp "$source_dir/examples/SAMPLE.VLK" "$folder/"
  case "$kind" in
    sample) cp "$source_dir/examples/HERO.KMB" "$folder/" ;;
    japanese) cp "$source_dir/examples/HERO.KMB" "$folder/勇者.KMB" ;;
    read-only) cp "$source_dir/examples/HERO.KMB" "$folder/" && chmod a-w "$folder/HERO.KMB" ;;
    *) fail "no setup $kind" ;;
  esac
}

# The folder as wine names it: the Linux path on drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

run() {
  local folder=$1 quest=$2 keys_file=$3 character=$4
  shift 4
  local status=0
  (cd "$folder" && "$@" --display=headless --fast --clock=12:00:00.00 \
    --keys-file="$keys_file" "$character" "$quest" > out.txt 2> err.txt) || status=$?
  echo "$status" > "$folder/status"
}

failures=0
number=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name kind character quest keys_file <<< "$entry"
  number=$((number + 1))
  linux="$scratch/$number/linux"
  windows="$scratch/$number/windows"
  setup "$kind" "$linux"
  setup "$kind" "$windows"
  run "$linux" "${quest//@FOLDER@/$linux}" "$keys_file" "$character" "$velk"
  windows_quest=$quest
  [[ $quest != @FOLDER@* ]] || windows_quest=$(windows_path "${quest//@FOLDER@/$windows}")
  run "$windows" "$windows_quest" "$(windows_path "$keys_file")" "$character" wine_run "$velk_exe"
  # The folder in the words, however the game spelt it (it names files in capitals).
  for file in out.txt err.txt; do
    sed -i -e "s|Z:${windows//\//[/\\\\]}|FOLDER|gI" "$windows/$file"
    sed -i -e "s|$linux|FOLDER|gI" "$linux/$file"
  done
  for file in status out.txt err.txt "$character.KMB"; do
    if [ -e "$linux/$file" ] || [ -e "$windows/$file" ]; then
      if ! cmp -s "$linux/$file" "$windows/$file"; then
        echo "FAIL: $name: $file differs under wine:"
        diff "$linux/$file" "$windows/$file" | head -n 6 || true
        failures=$((failures + 1))
      fi
    fi
  done
  echo "$name: status $(cat "$windows/status"), $(head -c 100 "$windows/err.txt" | head -n 1)"
done
# The command line's refusals, worded by velk whatever getopt_long the host has, in English
# and in Japanese (the catalogs compiled beside each program).
option_cases=("--bogus" "-x" "--keys" "--help=3" "--fast=1" "--d" "--clock=25:00:00 HERO SAMPLE"
  "HERO SAMPLE")
for language in "" ja; do
  for arguments in "${option_cases[@]}"; do
    # shellcheck disable=SC2086  # the arguments are words
    linux_said=$(cd "$scratch" && LANGUAGE=$language "$velk" $arguments 2>&1 > /dev/null
      echo "status $?")
    # shellcheck disable=SC2086
    windows_said=$(cd "$scratch" && LANGUAGE=$language wine_run "$velk_exe" $arguments 2>&1 \
      > /dev/null; echo "status $?")
    if [ "$linux_said" != "$windows_said" ]; then
      echo "FAIL: velk $arguments (language '$language'): [$linux_said] under wine: [$windows_said]"
      failures=$((failures + 1))
    fi
  done
done
japanese=$(LANGUAGE=ja "$velk" --bogus 2>&1 || true)
[[ $japanese == *使い方* ]] || fail "velk speaks no Japanese here: $japanese"

[ "$failures" = 0 ] || fail "$failures difference(s) between velk.exe and velk"
echo "velk.exe meets every case's files as velk does"
