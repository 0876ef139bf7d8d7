#!/usr/bin/env bash
# A DOS line of velk.exe that starts a background child (cmd.exe's `start /b`) under wine:
# the child runs while the run lasts, and once velk.exe has ended, whether its run ended
# (here by its keys running out), Ctrl+C ended it (SIGINT, which wine hands to the
# console's handler: velk.exe exits with 130 itself) or velk.exe was killed, no process of
# it is left. The line's job object takes the child with it.
#   tests/scripts/windows_dos_child.sh VELK SOURCE_DIR VELK_EXE
set -euo pipefail
source_dir=$(realpath "$2")
velk_exe=$(realpath "$3")

fail() { echo "FAIL: $*"; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velk-windows-child.XXXXXX")
# shellcheck source=tests/scripts/lib/wine.sh
source "$source_dir/tests/scripts/lib/wine.sh"
velk_pid=""
cleanup() {
  if [ -n "$velk_pid" ]; then kill -KILL "$velk_pid" 2> /dev/null || true; fi
  wine_stop
  rm -rf "$scratch"
}
trap cleanup EXIT
wine_start "$scratch"

# The child: a ping that would run for a quarter of an hour, known by its count. The second
# line keeps the run going until the test lets it end.
marker=987
quest=$(printf 'DOS\r\nstart /b ping -n %s 127.0.0.1 >nul\r\nDOS\r\n%s\r\nEND\r\n' "$marker" \
  'for /l %i in (1,1,3000) do @if not exist go.txt ping -n 1 -w 100 127.0.0.1 >nul')

# The ids of this prefix's processes whose command line has the child's count.
children() {
  local process
  for process in $(pgrep -f "ping.exe -n $marker " || true); do
    { tr '\0' '\n' < "/proc/$process/environ"; } 2> /dev/null |
      grep -qx "WINEPREFIX=$WINEPREFIX" && echo "$process"
  done
  return 0
}

# Waits until the condition holds, for at most a minute: a busy machine is slow, not wrong.
wait_until() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
child_runs() { [ -n "$(children)" ]; }
no_child_left() { [ -z "$(children)" ]; }
velk_ended() { ! kill -0 "$velk_pid" 2> /dev/null; }

for ending in "the run ends" "Ctrl+C" "velk.exe is killed"; do
  folder="$scratch/${ending// /-}"
  mkdir -p "$folder"
  cp "$source_dir/examples/HERO.KMB" "$folder/"
  printf '%s' "$quest" > "$folder/CHILD.VLK"
  # Python tells an exit with 130 from an end by the signal (-2), which bash does not.
  (cd "$folder" && exec python3 -c 'import subprocess, sys
print(subprocess.call(sys.argv[1:]), file=open("status", "w"))' "$WINE64" "$velk_exe" \
    --display=headless --fast --keys= HERO CHILD > out.txt 2> err.txt) &
  launcher=$!
  wait_until pgrep -P "$launcher" > /dev/null || fail "$ending: velk.exe did not start"
  velk_pid=$(pgrep -P "$launcher")
  wait_until child_runs || fail "$ending: the DOS line's child never ran ($(cat "$folder/err.txt"))"
  case "$ending" in
    "the run ends") touch "$folder/go.txt" ;;
    "Ctrl+C") kill -INT "$velk_pid" ;;
    "velk.exe is killed") kill -KILL "$velk_pid" ;;
  esac
  wait_until velk_ended || fail "$ending: velk.exe did not end"
  wait "$launcher" 2> /dev/null || true
  velk_pid=""
  status=$(cat "$folder/status")
  case "$ending" in
    "the run ends") expected=3 ;;  # the keys ran out
    "Ctrl+C") expected=130 ;;
    *) expected=-9 ;;
  esac
  [ "$status" = "$expected" ] ||
    fail "$ending: velk.exe ended with status $status, not $expected: $(cat "$folder/err.txt")"
  wait_until no_child_left || fail "$ending: the DOS line's child outlived velk.exe: $(children)"
  echo "$ending: the child ran, and nothing of it is left"
done
