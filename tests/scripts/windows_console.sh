#!/usr/bin/env bash
# The Windows console display of velk.exe under wine, in a tmux pane: wine gives the program
# a console on the pane's terminal, velk.exe takes it (--display=terminal) with virtual
# terminal sequences and reads its keys as console key events. Wine's console does not
# follow every cursor move of the sequences, so only what stands at the start of the rows is
# read back from the pane; the bytes themselves are tested by tests/host/terminal/
# console_display_test.cpp. Checked: the quest's first text shown, Return for WAIT, two
# passwords typed and passing, one of them in the kana mode (the transcript says so), the
# run's end with status 0 and the character file as it was; then Ctrl+C ending a run with
# 130.
#
#   tests/scripts/windows_console.sh VELK SOURCE_DIR VELK_EXE
#
# Skipped (77) where wine cannot start or tmux is not installed.
set -euo pipefail
source_dir=$(realpath "$2")
exe=$(realpath "$3")

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

command -v tmux >/dev/null || skip "tmux is not installed"

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-windows-console.XXXXXX")
# shellcheck source=tests/scripts/lib/wine.sh
source "$source_dir/tests/scripts/lib/wine.sh"
tmux_sock="$work/tmux.sock"
cleanup() {
  tmux -S "$tmux_sock" kill-server 2>/dev/null || true
  wine_stop
  rm -rf "$work"
}
trap cleanup EXIT

# The prefix, made once; no window is wanted, so no X display is named.
unset DISPLAY WAYLAND_DISPLAY
wine_start "$work"

crlf() { printf '%s\r\n' "$@"; }
{
  crlf "[KAMBO Ver1.5 DATE]" "HERO" " 120 " " 5 " " 5 " "SWORD" "KICK" " 25 " " 12 " " 0 " " 0 " " 1 "
  for _ in $(seq 1 16); do crlf "6666666666666666"; done
} >"$work/HERO.KMB"
cp "$work/HERO.KMB" "$work/HERO.ORIG"
# The passwords: sakura, and さくら in Shift_JIS.
crlf "PRINT" "CONSOLE TEST" "WAIT" "PASS" "sakura" "PASS" $'\x82\xb3\x82\xad\x82\xe7' \
  "PRINT" "PASSED" "WAIT" "END" >"$work/CTEST.VLK"

tmux -S "$tmux_sock" -f /dev/null new-session -d -s wine -x 80 -y 25 -c "$work" \
  "env -i PATH='$PATH' HOME='$work' TERM=xterm LANG=C.UTF-8 WINEPREFIX='$WINEPREFIX' \
     WINEDEBUG=-all WINELOADER='$WINE64' WINEARCH=win64 WINESERVER='$WINESERVER' \
     WINEDLLOVERRIDES='mscoree,mshtml=' PS1='sh\$ ' bash --norc --noprofile -i"
pane() { tmux -S "$tmux_sock" capture-pane -p -t wine; }
pane_shows() {
  for _ in $(seq 1 300); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the pane never showed '$1':
$(pane)"
}
# Runs velk.exe in the pane with the given options, its status written to status.txt.
run() {
  rm -f "$work/status.txt"
  tmux -S "$tmux_sock" send-keys -t wine -l \
    "clear; '$WINE64' '$exe' --display=terminal --clock=10:00:00 $* HERO CTEST; echo \$? >status.txt"
  tmux -S "$tmux_sock" send-keys -t wine Enter
}
# The status of the run, once it has ended; Return is typed until then (END's key and the
# finish sequence's).
status_after_returns() {
  for _ in $(seq 1 50); do
    [ -s "$work/status.txt" ] && break
    tmux -S "$tmux_sock" send-keys -t wine Enter
    sleep 0.3
  done
  [ -s "$work/status.txt" ] || fail "velk.exe did not end:
$(pane)"
  cat "$work/status.txt"
}

pane_shows 'sh$'
run --transcript=transcript.txt
pane_shows "CONSOLE TEST"
tmux -S "$tmux_sock" send-keys -t wine Enter
pane_shows "[PASSWORD]"
tmux -S "$tmux_sock" send-keys -t wine -l sakura
tmux -S "$tmux_sock" send-keys -t wine Enter
# The second in the kana mode: Ctrl+K, romaji, Ctrl+K again.
tmux -S "$tmux_sock" send-keys -t wine C-k
tmux -S "$tmux_sock" send-keys -t wine -l sakura
tmux -S "$tmux_sock" send-keys -t wine C-k
tmux -S "$tmux_sock" send-keys -t wine Enter
pane_shows "PASSED"
status=$(status_after_returns)
[ "$status" = 0 ] || fail "the console run ended with status $status, not 0:
$(pane)"
grep -q "^PASSED" "$work/transcript.txt" || fail "the transcript shows no PASSED: $(cat "$work/transcript.txt")"
cmp -s "$work/HERO.KMB" "$work/HERO.ORIG" || fail "the character file changed"
echo "the console showed the quest, took two passwords' keys (one in kana) and ended with status 0"

run
pane_shows "CONSOLE TEST"
tmux -S "$tmux_sock" send-keys -t wine C-c
for _ in $(seq 1 100); do
  [ -s "$work/status.txt" ] && break
  sleep 0.1
done
[ -s "$work/status.txt" ] || fail "Ctrl+C did not end the console run:
$(pane)"
status=$(cat "$work/status.txt")
[ "$status" = 130 ] || fail "Ctrl+C ended the console run with status $status, not 130"
echo "Ctrl+C ended the console run with status 130"
