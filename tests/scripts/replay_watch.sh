#!/usr/bin/env bash
# A record watched: a play recorded headless is replayed headless for its trace, then
# watched in the terminal (tmux, 80 x 25) and in the window (Xvfb) at --speed=10; each
# watched run ends with the play's own status and writes the same trace, byte for byte.
# In the terminal the watcher's keys: a watch begun paused (--speed=0) shows the first
# screen only, one step each for . and Right, then + and Space play the rest; q ends a
# watch with status 0. The watcher's keys never reach the run: the traces are the same.
#
#   bash replay_watch.sh VELK_BINARY SOURCE_DIR
#
# Skipped (77) only when neither tmux nor an X server with the window can be had.
set -euo pipefail
velk=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

fail() {
  echo "FAIL: $*"
  if [ -n "${sock:-}" ] && [ -S "$sock" ]; then
    echo "--- the pane:"
    tmux -S "$sock" capture-pane -p -t watch 2>/dev/null || true
  fi
  exit 1
}
export LANG=C.UTF-8 LC_ALL=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-watch.XXXXXX")
sock=""
xvfb_pid=""
velk_pid=""
cleanup() {
  local status=$?
  [ -z "$sock" ] || tmux -S "$sock" kill-server 2>/dev/null || true
  [ -z "$velk_pid" ] || kill "$velk_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  for _ in $(seq 50); do
    rm -rf "$work" 2>/dev/null && break
    sleep 0.1
  done
  exit "$status"
}
trap cleanup EXIT

# --- the play, recorded headless, and its headless replay --------------------------------
crlf() { printf '%s\r\n' "$@"; }
{
  crlf "[KAMBO Ver1.5 DATE]" "HERO" " 120 " " 5 " " 5 " "SWORD" "KICK" " 25 " " 12 " " 0 " " 0 " " 1 "
  for _ in $(seq 1 16); do crlf "6666666666666666"; done
} >"$work/HERO.KMB"
crlf PRINT "FIRST LINE" WAIT PRINT "SECOND LINE" WAIT PRINT "THIRD LINE" WAIT \
  PRINT "LAST LINE" WAIT END >"$work/WATCH.VLK"
cd "$work"
"$velk" --display=headless --clock=10:00:00 --keys='abcde' --record=play.txt HERO WATCH ||
  fail "the recorded play ended with $?"
"$velk" --replay=play.txt --trace=headless.trace || fail "the headless replay ended with $?"
[ "$(grep -c '^frame' headless.trace)" -ge 5 ] || fail "the headless trace has too few frames"

# Waits for a file to be there; false after 30 s.
appears() {
  for _ in $(seq 1 300); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

ran=""

# --- the terminal ---------------------------------------------------------------------------
if command -v tmux >/dev/null; then
  sock="$work/tmux.sock"
  tmux -S "$sock" -f /dev/null new-session -d -s watch -x 80 -y 25 -c "$work" \
    "env -i PATH='$PATH' HOME='$work' TERM=screen LANG=C.UTF-8 LC_ALL=C.UTF-8 \
       ASAN_OPTIONS='${ASAN_OPTIONS:-}' LSAN_OPTIONS='${LSAN_OPTIONS:-}' \
       UBSAN_OPTIONS='${UBSAN_OPTIONS:-}' PS1='sh\$ ' bash --norc --noprofile -i"
  pane() { tmux -S "$sock" capture-pane -p -t watch; }
  pane_shows() {
    for _ in $(seq 1 300); do
      pane | grep -qF -- "$1" && return 0
      sleep 0.1
    done
    return 1
  }
  # Runs velk in the pane with these options; its status goes to the file named first.
  watch() {
    local status=$1
    shift
    tmux -S "$sock" send-keys -t watch "clear; '$velk' --replay=play.txt --display=terminal \
--ambiguous-width=narrow $*; echo \$? >$status" Enter
  }

  watch terminal.status --speed=10 --trace=terminal.trace
  appears terminal.status || fail "the watch at speed 10 did not end"
  [ "$(cat terminal.status)" = 0 ] || fail "the watch at speed 10 ended with $(cat terminal.status)"
  cmp headless.trace terminal.trace || fail "the terminal's trace is not the headless one"

  # Begun paused: nothing but the first screen until a step.
  watch steps.status --speed=0 --trace=steps.trace
  pane_shows "FIRST LINE" || fail "the paused watch shows no first screen"
  tmux -S "$sock" send-keys -t watch "."
  pane_shows "SECOND LINE" || fail "the step with . did not show the second screen"
  pane | grep -qF "THIRD LINE" && fail "one step went on past the second screen"
  tmux -S "$sock" send-keys -t watch Right
  pane_shows "THIRD LINE" || fail "the step with Right did not show the third screen"
  pane | grep -qF "LAST LINE" && fail "one step went on past the third screen"
  [ ! -e steps.status ] || fail "the paused watch ended"
  tmux -S "$sock" send-keys -t watch + + + Space
  appears steps.status || fail "the resumed watch did not end"
  [ "$(cat steps.status)" = 0 ] || fail "the stepped watch ended with $(cat steps.status)"
  cmp headless.trace steps.trace || fail "the stepped watch's trace is not the headless one"

  # q ends the watch, as a closed window, with status 0.
  watch end.status --speed=0
  pane_shows "FIRST LINE" || fail "the watch to end shows no first screen"
  tmux -S "$sock" send-keys -t watch q
  appears end.status || fail "q did not end the watch"
  [ "$(cat end.status)" = 0 ] || fail "q ended the watch with $(cat end.status)"
  tmux -S "$sock" kill-server 2>/dev/null || true
  sock=""
  ran="$ran terminal"
else
  echo "tmux is not installed: the terminal's watch is not checked"
fi

# --- the window ------------------------------------------------------------------------------
display=""
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  for n in $(seq 111 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then display=":$n"; break; fi
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
fi
if [ -n "$display" ]; then
  export DISPLAY=$display SDL_AUDIODRIVER=dummy
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  status=0
  "$velk" --replay=play.txt --display=window --speed=10 --trace=window.trace >window.log 2>&1 ||
    status=$?
  if grep -q "no window display\|no window can be opened" window.log; then
    echo "no window here: $(cat window.log)"
  else
    [ "$status" = 0 ] || fail "the window's watch ended with $status: $(cat window.log)"
    cmp headless.trace window.trace || fail "the window's trace is not the headless one"
    ran="$ran window"
  fi
else
  echo "no X server could be started: the window's watch is not checked"
fi

[ -n "$ran" ] || { echo "SKIP: neither tmux nor a window to watch in"; exit 77; }
echo "watched in:$ran"
