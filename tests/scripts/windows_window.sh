#!/usr/bin/env bash
# The Windows window (GDI) of velk.exe under wine on Xvfb: a quest with a picture, a WAIT and
# a password. Fullscreen on a 1280 x 800 screen, the picture is painted at scale 2 from the
# top left: the picture's pixels at known places in an X screenshot of the window, white
# glyph pixels of the quest's text, F12's screenshot file named in the title, the entry's
# cursor blinking at the prompt, three passwords passing (the transcript says so): typed
# with xdotool (the window's character messages), typed as romaji in the kana mode (F2, the
# mode in the title) and pasted from the clipboard (Ctrl+V). The window's ways out: Alt+F4 (the system's close) ends the run with status
# 0, Ctrl+C with 130, as the terminal's Ctrl+C does; the character file is left as it was.
#
#   tests/scripts/windows_window.sh VELK SOURCE_DIR VELK_EXE
#
# Skipped (77) where wine or no X server can start.
set -euo pipefail
source_dir=$(realpath "$2")
exe=$(realpath "$3")

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

command -v Xvfb >/dev/null || skip "Xvfb is not installed (tools/install-deps.sh installs it)"
for tool in xdotool xwd convert od xclip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-windows-window.XXXXXX")
# shellcheck source=tests/scripts/lib/wine.sh
source "$source_dir/tests/scripts/lib/wine.sh"
xvfb_pid=""
velk_pid=""
xclip_pid=""
cleanup() {
  [ -z "$velk_pid" ] || kill "$velk_pid" 2>/dev/null || true
  [ -z "$xclip_pid" ] || kill "$xclip_pid" 2>/dev/null || true
  wine_stop
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- the X server -------------------------------------------------------------------------
display=""
for n in $(seq 131 160); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  # No key repeats: a release that comes late on a loaded machine types nothing twice.
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -ardelay 65535 >"$work/xvfb.log" 2>&1 &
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
[ -n "$display" ] || skip "no X server could be started: $(tail -n 3 "$work/xvfb.log" 2>/dev/null)"
export DISPLAY=$display

# The prefix, made once for the runs below (on this X display).
wine_start "$work"

# --- the quest: a picture of four cells, the text over it, a WAIT and a password -----------
crlf() { printf '%s\r\n' "$@"; }
{
  crlf "[KAMBO Ver1.5 DATE]" "HERO" " 120 " " 5 " " 5 " "SWORD" "KICK" " 25 " " 12 " " 0 " " 0 " " 1 "
  for _ in $(seq 1 16); do crlf "6666666666666666"; done
} >"$work/HERO.KMB"
cp "$work/HERO.KMB" "$work/HERO.ORIG"
# Cells of 40 pixels: red and yellow over cyan and yellow, from (40, 40).
# The passwords: sakura, さくら and ひみつ in Shift_JIS.
crlf "CG" "2" "40" "26" "56" "PRINT" "WINDOW TEST" "WAIT" "PASS" "sakura" \
  "PASS" $'\x82\xb3\x82\xad\x82\xe7' "PASS" $'\x82\xd0\x82\xdd\x82\xc2' \
  "PRINT" "PASSED" "WAIT" "END" >"$work/WTEST.VLK"

wid=""
# Starts velk.exe in the window with the given options; sets velk_pid and wid.
start() {
  (cd "$work" && exec "$WINE64" "$exe" --display=window --fullscreen --scale=2 --mute \
    --clock=10:00:00 "$@" HERO WTEST >"$work/velk.log" 2>&1) &
  velk_pid=$!
  wid=""
  for _ in $(seq 1 300); do
    wid=$(xdotool search --onlyvisible --name '^velk' 2>/dev/null | head -n 1) || true
    [ -n "$wid" ] && break
    kill -0 "$velk_pid" 2>/dev/null || fail "velk.exe ended before its window appeared: $(cat "$work/velk.log")"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no velk window appeared: $(cat "$work/velk.log")"
  # Focus for the keys: the pointer over the window (there is no window manager).
  xdotool mousemove 640 400
}

# The status of velk.exe into $status, once it has ended (20 s at most).
ended() {
  for _ in $(seq 1 200); do
    kill -0 "$velk_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$velk_pid" 2>/dev/null && fail "velk.exe did not end: $(cat "$work/velk.log")"
  status=0
  wait "$velk_pid" || status=$?
  velk_pid=""
}

shoot() {
  xwd -silent -id "$wid" >"$work/shot.xwd"
  convert "$work/shot.xwd" -depth 8 "rgb:$work/shot.rgb"
}
# The colour of picture pixel (x, y), read at the middle of its 2 x 2 window pixels.
pixel() {
  local offset=$(( ((2 * $2 + 1) * 1280 + 2 * $1 + 1) * 3 ))
  od -An -tu1 -j "$offset" -N 3 "$work/shot.rgb" | awk '{print $1, $2, $3}'
}
# How many window pixels of the picture's rectangle (x, y, w, h) have the colour "R G B".
count() {
  convert "$work/shot.xwd" -crop "$(( 2 * $3 ))x$(( 2 * $4 ))+$(( 2 * $1 ))+$(( 2 * $2 ))" \
    -depth 8 rgb:- | od -An -v -tu1 -w3 | awk -v c="$5" '{ if ($1" "$2" "$3 == c) n++ } END { print n + 0 }'
}
white="255 255 255"; yellow="255 255 0"; red="255 0 0"; cyan="0 255 255"; black="0 0 0"

# --- the picture, F12, the password, Alt+F4 -----------------------------------------------
start --transcript=transcript.txt
size=""
for _ in $(seq 1 100); do
  size=$(xdotool getwindowgeometry "$wid" | awk '/Geometry:/{print $2}')
  [ "$size" = 1280x800 ] && break
  sleep 0.1
done
[ "$size" = 1280x800 ] || fail "the fullscreen window is $size, not 1280x800"
shown=""
for _ in $(seq 1 100); do
  shoot
  if [ "$(pixel 60 100)" = "$cyan" ] && [ "$(count 0 0 96 16 "$white")" -gt 40 ]; then shown=yes; break; fi
  sleep 0.1
done
[ -n "$shown" ] || fail "the first screen never showed: (60, 100) is $(pixel 60 100)"
[ "$(pixel 60 60)" = "$red" ] || fail "the red cell is $(pixel 60 60) at (60, 60)"
[ "$(pixel 100 60)" = "$yellow" ] || fail "the yellow cell is $(pixel 100 60) at (100, 60)"
[ "$(pixel 100 100)" = "$yellow" ] || fail "the lower yellow cell is $(pixel 100 100) at (100, 100)"
[ "$(pixel 40 40)" = "$red" ] || fail "the picture's first pixel is $(pixel 40 40) at (40, 40)"
[ "$(pixel 39 40)" = "$black" ] || fail "left of the picture: $(pixel 39 40) at (39, 40)"
[ "$(pixel 120 120)" = "$yellow" ] || fail "the picture's last pixel is $(pixel 120 120) at (120, 120)"
[ "$(pixel 121 121)" = "$black" ] || fail "beside the picture: $(pixel 121 121) at (121, 121)"
[ "$(pixel 639 399)" = "$black" ] || fail "the screen's last pixel is $(pixel 639 399)"
echo "the picture at scale 2: its cells' colours and the text's glyphs at their places"

# F12: the composed screen in a PNG in the current folder, named in the title bar.
xdotool key F12
saved=""
for _ in $(seq 1 50); do
  saved=$(cd "$work" && compgen -G 'velk-*.png' | head -n 1) || true
  [ -n "$saved" ] && break
  sleep 0.1
done
[ -n "$saved" ] || fail "F12 saved no screenshot: $(cat "$work/velk.log")"
title=""
for _ in $(seq 1 50); do
  title=$(xdotool getwindowname "$wid")
  case "$title" in *"$saved"*) break ;; esac
  sleep 0.1
done
case "$title" in velk*HERO.KMB*WTEST.VLK*"$saved"*) ;; *) fail "the title '$title' does not name the files and $saved" ;; esac
[ "$(convert "$work/$saved" -format '%wx%h' info:)" = 640x400 ] || fail "the screenshot is no 640x400 picture"
echo "F12: $saved, named in the title"

# Return for WAIT, then the first password, typed as characters. The prompt's cursor
# blinks on row 3 after "[PASSWORD]": the cell's two bottom pixel rows, over the yellow
# cell, turn blue and back.
xdotool key Return
seen_on="" seen_off=""
for _ in $(seq 1 100); do
  shoot
  case "$(pixel 83 46)" in "0 0 255") seen_on=yes ;; "$yellow") seen_off=yes ;; *) ;; esac
  [ -n "$seen_on" ] && [ -n "$seen_off" ] && break
  sleep 0.05
done
{ [ -n "$seen_on" ] && [ -n "$seen_off" ]; } ||
  fail "the entry's cursor does not blink at (83, 46): on ${seen_on:-never}, off ${seen_off:-never}"
echo "the entry's cursor blinks after the prompt"
xdotool type --delay 60 sakura
xdotool key Return
# The second in the kana mode: F2, romaji, F2 again.
xdotool key F2
title=""
for _ in $(seq 1 50); do
  title=$(xdotool getwindowname "$wid")
  case "$title" in *かな*) break ;; *) ;; esac
  sleep 0.1
done
case "$title" in *かな*) ;; *) fail "the title '$title' shows no kana mode" ;; esac
xdotool type --delay 60 sakura
xdotool key F2 Return
# The third pasted, its line end as Return.
printf '\343\201\262\343\201\277\343\201\244\n' >"$work/clip.txt"  # ひみつ
xclip -quiet -selection clipboard -i "$work/clip.txt" >/dev/null 2>&1 &
xclip_pid=$!
for _ in $(seq 1 50); do
  [ "$(xclip -selection clipboard -o 2>/dev/null || true)" = "ひみつ" ] && break
  sleep 0.1
done
xdotool key ctrl+v
passed=""
for _ in $(seq 1 100); do
  shoot
  # "PASSED" on row 8, below three requests and their prompts: white glyphs left of x 48.
  if [ "$(count 0 112 48 16 "$white")" -gt 60 ]; then passed=yes; break; fi
  sleep 0.1
done
[ -n "$passed" ] || fail "the passwords did not pass: $(cat "$work/velk.log")"
xdotool key alt+F4
ended
[ "$status" = 0 ] || fail "Alt+F4 ended the run with status $status, not 0: $(cat "$work/velk.log")"
grep -q "^PASSED" "$work/transcript.txt" || fail "the transcript shows no PASSED: $(cat "$work/transcript.txt")"
cmp -s "$work/HERO.KMB" "$work/HERO.ORIG" || fail "the character file changed"
echo "the typed, the kana and the pasted password passed; Alt+F4 ended the run with status 0"

# --- F11, then Ctrl+C ------------------------------------------------------------------
# F11 leaves fullscreen for a framed window, shown, and F11 again fills the screen.
start
for _ in $(seq 1 100); do
  shoot
  [ "$(pixel 60 100)" = "$cyan" ] && break
  sleep 0.1
done
# The window's size, once it is not the given one (or, with "=", once it is); 10 s at most.
size_becomes() {
  for _ in $(seq 1 100); do
    size=$(xdotool getwindowgeometry "$wid" 2>/dev/null | awk '/Geometry:/{print $2}') || true
    if [ "$1" = "=" ]; then [ "$size" = "$2" ] && return 0; else [ -n "$size" ] && [ "$size" != "$2" ] && return 0; fi
    sleep 0.1
  done
  return 1
}
xdotool key F11
size_becomes "!=" 1280x800 || fail "F11 did not leave fullscreen"
xdotool search --onlyvisible --name '^velk' >/dev/null || fail "the window is hidden after F11"
xdotool mousemove 300 300
xdotool key F11
size_becomes "=" 1280x800 || fail "F11 again did not fill the screen: $size"
xdotool mousemove 640 400
echo "F11: out of fullscreen and back"
xdotool key ctrl+c
ended
[ "$status" = 130 ] || fail "Ctrl+C ended the run with status $status, not 130: $(cat "$work/velk.log")"
cmp -s "$work/HERO.KMB" "$work/HERO.ORIG" || fail "the character file changed"
echo "Ctrl+C ended the run with status 130"
