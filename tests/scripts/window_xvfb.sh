#!/usr/bin/env bash
# The real window under Xvfb: plays a small quest with a battle, types with xdotool, takes
# screenshots of the window and checks their pixels: the portraits' colours at their places,
# glyph pixels in the status table's row, and the green hit mark over the struck portrait.
# Then ends the run as the desktop would and expects status 0.
#
#   bash window_xvfb.sh VELK_BINARY SOURCE_DIR
#
# Skipped (77) only where no X server can be started or the build has no window.
# VELK_SHOTS_DIR=DIR keeps the screenshots.
set -euo pipefail
velk=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

command -v Xvfb >/dev/null || skip "Xvfb is not installed (tools/install-deps.sh installs it)"
for tool in xdotool xwd convert od; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-xvfb.XXXXXX")
xvfb_pid=""
velk_pid=""
cleanup() {
  [ -n "$velk_pid" ] && kill "$velk_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- the quest: a yellow hero with a red eye against a cyan slime ---------------------
crlf() { printf '%s\r\n' "$@"; }
{
  crlf "[KAMBO Ver1.5 DATE]" "HERO" " 120 " " 5 " " 5 " "SWORD" "KICK" " 25 " " 12 " " 0 " " 0 " " 1 "
  for row in $(seq 1 16); do
    if [ "$row" = 4 ]; then crlf "6662666666666666"; else crlf "6666666666666666"; fi
  done
} >"$work/HERO.KMB"
{
  crlf "PRINT" "WINDOW TEST" "WAIT" "VS" "SLIME" "=" "0" "WON" "LOST"
  for _ in $(seq 1 16); do crlf "5555555555555555"; done
  crlf "END"
} >"$work/TEST.VLK"
cp "$work/HERO.KMB" "$work/HERO.ORIG"
clock="10:00:00.00"

# --- where the first ordinary hit comes, from a scripted run with the same clock ---------
# Return for WAIT, then Z for every tactic and every key after a round.
{ printf '\r'; for _ in $(seq 1 300); do printf 'Z'; done; } >"$work/keys"
mkdir "$work/headless"
cp "$work/HERO.KMB" "$work/TEST.VLK" "$work/headless/"
(cd "$work/headless" && "$velk" --display=headless --fast --clock="$clock" \
  --keys-file="$work/keys" --trace=trace.txt HERO TEST >/dev/null 2>&1) || true
# The first key frame that shows "[NIT AND KEY!!]" without a critical hit; and which side
# was struck ("ダメージを与えました": the opponent).
read -r hit_frame struck < <(awk '
  /^frame [0-9]+ / { if (n && nit && !crit) { print n, side; found = 1; exit }
                     n = ($3 == "key") ? $2 : 0; nit = 0; crit = 0; side = "hero"; next }
  /\[NIT AND KEY!!\]/ { nit = 1 }
  /クリティカル/ { crit = 1 }
  /ダメージを与えました/ { side = "opponent" }
  END { if (!found && n && nit && !crit) print n, side }' "$work/headless/trace.txt")
[ -n "${hit_frame:-}" ] || fail "no ordinary hit in the scripted run"
echo "first ordinary hit at frame $hit_frame, struck: $struck"

# --- the X server -------------------------------------------------------------------------
display=""
for n in $(seq 91 110); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then display=":$n"; break; fi
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[ -n "$display" ] || skip "no X server could be started: $(tail -n 3 "$work/xvfb.log" 2>/dev/null)"
export DISPLAY=$display
export SDL_AUDIODRIVER=dummy
# In a sanitizer build: the desktop libraries under SDL (D-Bus, the GL drivers) keep some
# allocations until the process ends; the unit tests check the program's own memory.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# --- the window ----------------------------------------------------------------------------
cd "$work"
"$velk" --display=window --clock="$clock" HERO TEST >"$work/velk.log" 2>&1 &
velk_pid=$!
wid=""
for _ in $(seq 1 100); do
  wid=$(xdotool search --onlyvisible --name 'velk' 2>/dev/null | head -n 1) || true
  [ -n "$wid" ] && break
  if ! kill -0 "$velk_pid" 2>/dev/null; then
    wait "$velk_pid" || true
    velk_pid=""
    grep -q "no window display\|no window can be opened" "$work/velk.log" &&
      skip "this build has no window display: $(cat "$work/velk.log")"
    fail "velk ended before its window appeared: $(cat "$work/velk.log")"
  fi
  sleep 0.1
done
[ -n "$wid" ] || fail "no velk window appeared"
size=$(xdotool getwindowgeometry "$wid" | awk '/Geometry:/{print $2}')
[ "$size" = 1280x800 ] || fail "window is $size, not 1280x800 (scale 2)"
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"

# Takes a screenshot of the window into $work/shot.rgb (1280 x 800, RGB).
shoot() {
  xwd -silent -id "$wid" >"$work/shot.xwd"
  convert "$work/shot.xwd" -depth 8 "rgb:$work/shot.rgb"
  if [ -n "${VELK_SHOTS_DIR:-}" ]; then
    mkdir -p "$VELK_SHOTS_DIR"
    convert "$work/shot.xwd" "$VELK_SHOTS_DIR/$1.png"
  fi
}
# The colour of screen pixel (x, y) of the 640 x 400 picture, read at the middle of its
# 2 x 2 window pixels: "R G B".
pixel() {
  local offset=$(( ((2 * $2 + 1) * 1280 + 2 * $1 + 1) * 3 ))
  od -An -tu1 -j "$offset" -N 3 "$work/shot.rgb" | awk '{print $1, $2, $3}'
}
# How many window pixels of the screen rectangle (x, y, w, h) have the colour "R G B".
count() {
  convert "$work/shot.xwd" -crop "$(( 2 * $3 ))x$(( 2 * $4 ))+$(( 2 * $1 ))+$(( 2 * $2 ))" \
    -depth 8 rgb:- | od -An -v -tu1 -w3 | awk -v c="$5" '{ if ($1" "$2" "$3 == c) n++ } END { print n + 0 }'
}
# Waits until screen pixel (x, y) has the colour, taking screenshots; false after 20 s.
wait_for() {
  for _ in $(seq 1 100); do
    shoot "$4"
    [ "$(pixel "$1" "$2")" = "$3" ] && return 0
    kill -0 "$velk_pid" 2>/dev/null || fail "velk ended early: $(cat "$work/velk.log")"
    sleep 0.2
  done
  return 1
}

white="255 255 255"; yellow="255 255 0"; red="255 0 0"; cyan="0 255 255"; green="0 255 0"

# The first screen: the quest's text at the top left, white on black.
for _ in $(seq 1 50); do
  shoot title
  [ "$(count 0 0 96 16 "$white")" -gt 40 ] && break
  sleep 0.2
done
[ "$(count 0 0 96 16 "$white")" -gt 40 ] || fail "no glyph pixels of WINDOW TEST on row 1"

# Return for WAIT: the battle screen. Hero cell (r, c) shows at x 49+3c, y 3r; the
# opponent's at x 149+3c.
xdotool key --delay 50 Return
wait_for 56 7 "$yellow" battle || fail "no yellow hero portrait at (56, 7): $(pixel 56 7)"
[ "$(pixel 62 13)" = "$red" ] || fail "hero's red cell (row 4, column 4) is $(pixel 62 13) at (62, 13)"
[ "$(pixel 65 13)" = "$yellow" ] || fail "hero's cell (row 4, column 5) is $(pixel 65 13) at (65, 13)"
[ "$(pixel 160 30)" = "$cyan" ] || fail "opponent portrait is $(pixel 160 30) at (160, 30)"
[ "$(pixel 120 30)" = "0 0 0" ] || fail "between the portraits: $(pixel 120 30)"
# The status table: the header on row 5, the hero's row on row 6 (y 80 to 95), white glyphs.
hero_row=$(count 0 80 120 16 "$white")
[ "$hero_row" -gt 100 ] || fail "only $hero_row white pixels in the hero's status row"
[ "$(count 0 64 320 16 "$white")" -gt 200 ] || fail "no status table header on row 5"

# Z up to the first ordinary hit: keys typed ahead are queued and taken one by one.
presses=$(( hit_frame - 2 ))
for _ in $(seq 1 "$presses"); do xdotool key --delay 30 Z; done
if [ "$struck" = opponent ]; then box_x=175; else box_x=75; fi
wait_for "$box_x" 25 "$green" hit || fail "no green hit mark over the $struck at ($box_x, 25): $(pixel "$box_x" 25)"
[ "$(count "$(( box_x - 25 ))" 1 51 50 "$green")" = $(( 102 * 100 )) ] ||
  fail "the hit mark does not cover the $struck's hit box"
rows=$(count 0 144 320 64 "$white")
[ "$rows" -gt 300 ] || fail "the hit's lines are missing ($rows white pixels)"

# The title names the program and the two files; F12 saves a screenshot PNG in the current
# directory and names it in the title bar.
title=$(xdotool getwindowname "$wid")
case "$title" in velk*HERO.KMB*TEST.VLK*) ;; *) fail "window title is '$title'" ;; esac
xdotool key F12
saved=""
for _ in $(seq 1 50); do
  saved=$(cd "$work" && ls velk-*.png 2>/dev/null | head -n 1) || true
  [ -n "$saved" ] && break
  sleep 0.1
done
[ -n "$saved" ] || fail "F12 saved no screenshot"
for _ in $(seq 1 50); do
  title=$(xdotool getwindowname "$wid")
  case "$title" in *"$saved"*) break ;; esac
  sleep 0.1
done
case "$title" in *"$saved"*) ;; *) fail "the title '$title' does not name $saved" ;; esac

# Resized to 1000 x 700, the picture is shown at scale 1, centred on black.
xdotool windowsize "$wid" 1000 700
at() { od -An -tu1 -j $(( ((150 + $2) * 1000 + 180 + $1) * 3 )) -N 3 "$work/shot.rgb" | awk '{print $1, $2, $3}'; }
resized=""
for _ in $(seq 1 50); do
  xwd -silent -id "$wid" >"$work/shot.xwd"
  convert "$work/shot.xwd" -depth 8 "rgb:$work/shot.rgb"
  if [ "$(stat -c %s "$work/shot.rgb")" = $(( 1000 * 700 * 3 )) ] && [ "$(at "$box_x" 25)" = "$green" ]; then
    resized=yes
    break
  fi
  sleep 0.1
done
[ -n "$resized" ] || fail "no picture at scale 1 in the resized window"
[ "$(at 56 7)" != "0 0 0" ] || [ "$struck" = hero ] || fail "hero portrait missing after the resize"
[ "$(at -100 -100)" = "0 0 0" ] || fail "the letterbox is not black"
[ "$(at 0 -1)" = "0 0 0" ] && [ "$(at 640 0)" = "0 0 0" ] || fail "the picture is not at (180, 150)"

# Closing: the run ends at once with status 0, the character file untouched.
kill -TERM "$velk_pid"
status=0
wait "$velk_pid" || status=$?
velk_pid=""
[ "$status" = 0 ] || fail "velk ended with status $status on close: $(cat "$work/velk.log")"
cmp -s "$work/HERO.KMB" "$work/HERO.ORIG" || fail "the character file changed"
echo "window test passed (first ordinary hit at frame $hit_frame over the $struck)"
