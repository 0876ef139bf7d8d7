#!/usr/bin/env bash
# Under wine, a run of velk.exe holds the character it plays: a second run on the same
# character is refused (status 2, in velk's words) while the first lasts, plays it with
# --practice, and plays it once the first has ended.
#   tests/scripts/windows_hold.sh VELK SOURCE_DIR VELK_EXE
set -euo pipefail
source_dir=$(realpath "$2")
velk_exe=$(realpath "$3")

fail() { echo "FAIL: $*"; exit 1; }

export LC_ALL=C.UTF-8
unset LANGUAGE
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velk-windows-hold.XXXXXX")
# shellcheck source=tests/scripts/lib/wine.sh
source "$source_dir/tests/scripts/lib/wine.sh"
first_pid=""
cleanup() {
  if [ -n "$first_pid" ]; then kill -KILL "$first_pid" 2> /dev/null || true; fi
  wine_stop
  rm -rf "$scratch"
}
trap cleanup EXIT
wine_start "$scratch"

cd "$scratch"
cp "$source_dir/examples/HERO.KMB" "$source_dir/examples/SAMPLE.VLK" .
# The first run stays in a DOS line until the test lets it go on.
printf 'DOS\r\n%s\r\nEND\r\n' \
  'echo in>started.txt & for /l %i in (1,1,3000) do @if not exist go.txt ping -n 1 -w 100 127.0.0.1 >nul' \
  > WAIT.VLK

# Waits until the condition holds, for at most a minute: a busy machine is slow, not wrong.
wait_until() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

second() {
  local status=0
  wine_run "$velk_exe" "$@" --display=headless --fast --keys= HERO SAMPLE > second.out 2> second.err ||
    status=$?
  echo "$status"
}

(exec "$WINE64" "$velk_exe" --display=headless --fast --keys= HERO WAIT > first.out 2> first.err) &
first_pid=$!
wait_until test -f started.txt || fail "the first run never reached its DOS line: $(cat first.err)"

status=$(second)
[ "$status" = 2 ] || fail "a second run on a held character ended with $status, not 2: $(cat second.err)"
grep -q '^velk: HERO.KMB is being played by another run of velk; wait until that run ends, or play it with --practice (nothing is saved)$' second.err ||
  fail "the second run's refusal: $(cat second.err)"
status=$(second --practice)
[ "$status" = 3 ] || fail "--practice on a held character ended with $status, not 3: $(cat second.err)"

touch go.txt
status=0
wait "$first_pid" 2> /dev/null || status=$?
first_pid=""
[ "$status" = 3 ] || fail "the first run ended with $status, not 3: $(cat first.err)"
status=$(second)
[ "$status" = 3 ] || fail "once the first run ended, the second ended with $status, not 3: $(cat second.err)"
echo "a held character is refused to a second run, played with --practice, and free once the run ends"
