#!/usr/bin/env bash
# The real window under Xvfb: plays a small quest with a battle, types with xdotool, takes
# screenshots of the window and checks their pixels: the portraits' colours at their places,
# glyph pixels in the status table's row, and the green hit mark over the struck portrait.
# Then ends the run with SIGTERM and expects status 143. Then a recorded play of a
# quest with a password and a battle, replayed headless: the same character file, and the
# replay's snapshot of the quest's last wait is the picture the window showed there. Then
# the kana mode with the entry's blinking cursor (and none during a single-key wait), the
# bundled sample played to its end with its password typed in kana mode, the one line of a
# run without a sound device, paste, Ctrl+C and SIGTERM, an over-large scale, the title and
# the title during an error stop.
#
#   bash window_xvfb.sh VELK_BINARY SOURCE_DIR
#
# Skipped (77) only where no X server can be started or the build has no window.
# VELK_SHOTS_DIR=DIR keeps the screenshots.
set -euo pipefail
velk=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$(cd "$2" && pwd)

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

command -v Xvfb >/dev/null || skip "Xvfb is not installed (tools/install-deps.sh installs it)"
for tool in xdotool xwd convert od xclip iconv; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-xvfb.XXXXXX")
xvfb_pid=""
velk_pid=""
xclip_pid=""
tmux_sock=""
cleanup() {
  [ -z "$tmux_sock" ] || tmux -S "$tmux_sock" kill-server 2>/dev/null || true
  [ -z "$velk_pid" ] || kill "$velk_pid" 2>/dev/null || true
  [ -z "$xclip_pid" ] || kill "$xclip_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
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

# --- a desktop that cannot be reached: the terminal instead -------------------------------
# A terminal multiplexer keeps DISPLAY (and WAYLAND_DISPLAY) after the desktop session
# ended. --display=auto then plays in the terminal, with nothing of SDL's or the desktop
# libraries' on the screen, and ends with status 0.
if command -v tmux >/dev/null; then
  dead=999
  while [ -e "/tmp/.X11-unix/X$dead" ] || [ -e "/tmp/.X$dead-lock" ]; do dead=$((dead + 1)); done
  mkdir "$work/dead"
  cp "$work/HERO.ORIG" "$work/dead/HERO.KMB"
  crlf "PRINT" "IN THE TERMINAL" "WAIT" "PRINT" "SECOND LINE" "WAIT" "END" >"$work/dead/DEAD.VLK"
  tmux_sock="$work/tmux.sock"
  tmux -S "$tmux_sock" -f /dev/null new-session -d -s dead -x 80 -y 25 -c "$work/dead" \
    "env -i PATH='$PATH' HOME='$work/dead' TERM=screen LANG=C.UTF-8 LC_ALL=C.UTF-8 \
       ASAN_OPTIONS='${ASAN_OPTIONS:-}' LSAN_OPTIONS='${LSAN_OPTIONS:-}' \
       UBSAN_OPTIONS='${UBSAN_OPTIONS:-}' \
       DISPLAY=:$dead WAYLAND_DISPLAY=velk-gone-wayland PS1='sh\$ ' bash --norc --noprofile -i"
  pane() { tmux -S "$tmux_sock" capture-pane -p -t dead; }
  pane_shows() {
    for _ in $(seq 1 100); do
      pane | grep -qF -- "$1" && return 0
      sleep 0.1
    done
    fail "the pane never showed '$1':
$(pane)"
  }
  pane_shows 'sh$'
  tmux -S "$tmux_sock" send-keys -t dead -l "'$velk' --display=auto HERO DEAD; echo \"status=\$?\""
  tmux -S "$tmux_sock" send-keys -t dead Enter
  pane_shows "IN THE TERMINAL"
  screen_then=$(pane)
  case "$screen_then" in
    *error*|*XDG_RUNTIME_DIR*|*wayland*|*SDL*|*"no window"*)
      fail "the terminal shows noise from the window's try:
$screen_then" ;;
  esac
  tmux -S "$tmux_sock" send-keys -t dead Enter
  pane_shows "SECOND LINE"
  for _ in $(seq 1 5); do  # the WAIT, then the key after END
    pane | grep -q "^status=" && break
    tmux -S "$tmux_sock" send-keys -t dead Enter
    sleep 0.3
  done
  pane_shows "status="
  pane | grep -qx "status=0" || fail "the terminal run did not end with status 0:
$(pane)"
  tmux -S "$tmux_sock" kill-server 2>/dev/null || true
  tmux_sock=""
  echo "dead display :$dead: --display=auto played in the terminal, no noise, status 0"
else
  echo "dead display: tmux is not installed, not checked"
fi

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
  # No key repeats: on a loaded machine xdotool's release of a key may come long after its
  # press, and the server's repeat would type it again (a second paste of Ctrl+V, a second
  # letter of a romaji syllable). The longest delay XKB knows puts the repeat out of reach.
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp -ardelay 65535 >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  # Ready once it answers, not only once its socket is there: velk tries the X display
  # once and does not wait for it.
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
  wid=$(xdotool search --all --onlyvisible --pid "$velk_pid" --name 'velk' 2>/dev/null | head -n 1) || true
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
  saved=$(cd "$work" && compgen -G 'velk-*.png' | head -n 1) || true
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
{ [ "$(at 0 -1)" = "0 0 0" ] && [ "$(at 640 0)" = "0 0 0" ]; } || fail "the picture is not at (180, 150)"

# SIGTERM: the run ends as in the terminal, with status 143, the character file untouched.
kill -TERM "$velk_pid"
status=0
wait "$velk_pid" || status=$?
velk_pid=""
[ "$status" = 143 ] || fail "velk ended with status $status on SIGTERM: $(cat "$work/velk.log")"
cmp -s "$work/HERO.KMB" "$work/HERO.ORIG" || fail "the character file changed"

# --- a recorded play, replayed headless ------------------------------------------------------
# A quest with a password and a battle, played in the window with the real time of day (the
# battle's reseeds read it) and recorded. Each key is typed once the record shows that the key
# before it was taken: the record is written out at every key wait. At the quest's END the
# record so far is replayed headless (its keys run out at that wait, status 3), and the
# window shows exactly the replay's snapshot of that wait; after the last key, the whole
# record replays to the same character file, and its snapshot of END's wait is the same
# picture again. The last screen is a red block (cells of 8 pixels from (8, 8)) over "THE END".
mkdir "$work/rec"
cp "$work/HERO.ORIG" "$work/rec/HERO.KMB"
cp "$work/HERO.ORIG" "$work/rec/HERO.ORIG"
{
  crlf "PRINT" "RECORD TEST" "PASS" "sakura" "VS" "OGRE" "-" "100" "OGRE IS DOWN" "HERO IS DOWN"
  for _ in $(seq 1 16); do crlf "1111111111111111"; done
  crlf "CLS" "0" "CG" "2" "8" "22" "22" "PRINT" "" "PRINT" "THE END" "END"
} >"$work/rec/REC.VLK"
cp "$work/rec/REC.VLK" "$work/rec/REC.ORIG"

# Replays the record as it is now in a fresh folder NAME, with snapshots; gives its status.
replay() {
  rm -rf "${work:?}/${1:?}"
  mkdir "$work/$1"
  cp "$work/rec/HERO.ORIG" "$work/$1/HERO.KMB"
  cp "$work/rec/REC.ORIG" "$work/$1/REC.VLK"
  cp "$work/rec/play.txt" "$work/$1/play.txt"
  local status=0
  (cd "$work/$1" && "$velk" --replay=play.txt --trace=trace.txt --snapshots=shots \
    >/dev/null 2>"$work/$1/errors.txt") || status=$?
  echo "$status"
}
# The replay's snapshot of its last key wait, as raw RGB in FILE.
last_wait_picture() {
  local frame
  frame=$(awk '$1 == "frame" && $3 == "key" { n = $2 } END { print n }' "$work/$1/trace.txt")
  [ -n "$frame" ] || fail "the replay in $1 has no key frame"
  convert "$(printf '%s/%s/shots/frame-%06d.png' "$work" "$1" "$frame")" -depth 8 "rgb:$2"
}
# The window's picture at screen scale (640 x 400), as raw RGB in FILE.
window_picture() {
  xwd -silent -id "$wid" >"$work/shot.xwd"
  convert "$work/shot.xwd" -sample 640x400 -depth 8 "rgb:$1"
}
record="$work/rec/play.txt"  # the play record that type_key watches
keys_taken() { grep -c '^key ' "$record" 2>/dev/null || true; }
typed=0
# Types xdotool keys that make COUNT keys of the record (1 when not given) and waits until
# the record holds them: velk took them and waits again.
type_key() {
  xdotool key --delay 30 "$1"
  typed=$((typed + ${2:-1}))
  for _ in $(seq 1 100); do
    [ "$(keys_taken)" = "$typed" ] && return 0
    kill -0 "$velk_pid" 2>/dev/null || fail "velk ended early: $(cat "$(dirname "$record")/velk.log")"
    sleep 0.1
  done
  fail "the record holds $(keys_taken) keys, not the $typed typed"
}

cd "$work/rec"
"$velk" --display=window --record=play.txt HERO REC >"$work/rec/velk.log" 2>&1 &
velk_pid=$!
wid=""
for _ in $(seq 1 100); do
  wid=$(xdotool search --all --onlyvisible --pid "$velk_pid" --name 'velk' 2>/dev/null | head -n 1) || true
  [ -n "$wid" ] && break
  kill -0 "$velk_pid" 2>/dev/null || fail "velk ended before its window appeared: $(cat "$work/rec/velk.log")"
  sleep 0.1
done
[ -n "$wid" ] || fail "no velk window appeared for the recorded play"
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
for _ in $(seq 1 50); do
  [ -s "$work/rec/play.txt" ] && break
  sleep 0.1
done
for key in s a k u r a Return; do type_key "$key"; done
# A screenshot once the window has drawn the wait's screen: two in a row alike.
settled_shot() {
  shoot recorded
  for _ in $(seq 1 50); do
    cp "$work/shot.rgb" "$work/before.rgb"
    sleep 0.15
    shoot recorded
    cmp -s "$work/shot.rgb" "$work/before.rgb" && return 0
  done
  fail "the window never settled"
}
# Z for every tactic and every key after a round, until the red block of the end shows.
red_block=""
for _ in $(seq 1 200); do
  settled_shot
  if [ "$(pixel 12 12)" = "$red" ]; then red_block=yes; break; fi
  type_key Z
done
[ -n "$red_block" ] || fail "the recorded play never reached its end"
grep -q '^time ' "$work/rec/play.txt" || fail "the record holds no reading of the time of day"
grep -q '^clock ' "$work/rec/play.txt" && fail "the record holds a clock line without --clock"

# The record so far, replayed: its keys run out at END's wait, the screen the window shows.
part=$(replay part)
[ "$part" = 3 ] || fail "the replay of the record so far ended with $part, not 3: $(cat "$work/part/errors.txt")"
last_wait_picture part "$work/part.rgb"
same=""
for _ in $(seq 1 50); do
  window_picture "$work/window.rgb"
  if cmp -s "$work/window.rgb" "$work/part.rgb"; then same=yes; break; fi
  sleep 0.1
done
[ -n "$same" ] || fail "the window's last screen is not the replay's snapshot of END's wait"

# The last key ends the play; the whole record replays to the same character file.
xdotool key --delay 30 Z
status=0
wait "$velk_pid" || status=$?
velk_pid=""
[ "$status" = 0 ] || fail "the recorded play ended with status $status: $(cat "$work/rec/velk.log")"
cmp -s "$work/rec/HERO.KMB" "$work/rec/HERO.ORIG" && fail "the won battle did not write the character file"
whole=$(replay whole)
[ "$whole" = 0 ] || fail "the replay ended with $whole, not 0: $(cat "$work/whole/errors.txt")"
cmp -s "$work/whole/HERO.KMB" "$work/rec/HERO.KMB" ||
  fail "the replay's character file differs from the played one"
last_wait_picture whole "$work/whole.rgb"
cmp -s "$work/whole.rgb" "$work/window.rgb" ||
  fail "the replay's snapshot of END's wait is not what the window showed"
echo "recorded play: $typed keys, $(grep -c '^time ' "$work/rec/play.txt") time lines, replayed alike"

# --- the kana mode: a password of hiragana typed as romaji -----------------------------------
# F2 switches the kana mode on; the title shows it and the romaji not yet converted; "sakura"
# then answers the password さくら and the gate opens.
mkdir "$work/kana"
cp "$work/HERO.ORIG" "$work/kana/HERO.KMB"
crlf "PRINT" "KANA TEST" "PASS" "さくら" "PRINT" "GATE OPEN" "WAIT" "END" |
  iconv -f UTF-8 -t CP932 >"$work/kana/KANA.VLK"
# Starts velk in the current folder with the given words and waits for its window: the one
# of this run, not one the X server has not yet taken down after the run before.
start_window() {
  "$velk" --display=window "$@" >velk.log 2>&1 &
  velk_pid=$!
  wid=""
  # A window found is taken once it takes the focus: one that is gone again by then is
  # looked for anew.
  for _ in $(seq 1 100); do
    wid=$(xdotool search --all --onlyvisible --pid "$velk_pid" --name 'velk' 2>/dev/null | head -n 1) || true
    if [ -n "$wid" ] && { xdotool windowfocus --sync "$wid" 2>/dev/null ||
      xdotool windowfocus "$wid" 2>/dev/null; }; then
      break
    fi
    wid=""
    kill -0 "$velk_pid" 2>/dev/null || fail "velk ended before its window appeared: $(cat velk.log)"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no velk window appeared for $*"
}
# Waits until the transcript (written out at every key wait) holds the line.
wait_text() {
  for _ in $(seq 1 100); do
    grep -qxF "$1" transcript.txt 2>/dev/null && return 0
    kill -0 "$velk_pid" 2>/dev/null || fail "velk ended early: $(cat velk.log)"
    sleep 0.1
  done
  fail "the transcript never showed '$1': $(cat transcript.txt 2>/dev/null)"
}
# Ends the run with keys after the quest's END and expects status 0.
end_run() {
  for _ in $(seq 1 50); do
    kill -0 "$velk_pid" 2>/dev/null || break
    xdotool key Return 2>/dev/null || true
    sleep 0.1
  done
  local status=0
  wait "$velk_pid" || status=$?
  velk_pid=""
  [ "$status" = 0 ] || fail "$1 ended with status $status: $(cat velk.log)"
}
# Waits until the window title holds the text.
wait_title() {
  local title=""
  for _ in $(seq 1 50); do
    title=$(xdotool getwindowname "$wid")
    case "$title" in *"$1"*) return 0 ;; esac
    sleep 0.1
  done
  fail "the window title '$title' does not show '$1'"
}
# The entry's cursor: the two bottom pixel rows of text cell (ROW, COLUMN) inverted, white
# over the black background, and the rest of the cell black; "off": the whole cell black.
cursor_in_shot() {
  local x=$(( 8 * ($2 - 1) )) y=$(( 16 * ($1 - 1) ))
  local underline=64 above=448  # window pixels of 8 x 2 and 8 x 14 screen pixels
  [ "$3" = off ] && underline=0
  [ "$(count "$x" $(( y + 14 )) 8 2 "$white")" = "$underline" ] &&
    [ "$(count "$x" "$y" 8 14 "0 0 0")" = "$above" ]
}
# Waits until a screenshot shows the cursor in the cell (ROW COLUMN on|off NAME): it blinks.
wait_cursor() {
  for _ in $(seq 1 100); do
    shoot "$4"
    cursor_in_shot "$1" "$2" "$3" && return 0
    kill -0 "$velk_pid" 2>/dev/null || fail "velk ended early: $(cat velk.log)"
    sleep 0.1
  done
  fail "the cursor's cell ($1, $2) never showed it $3 (in $4)"
}
cd "$work/kana"
start_window --transcript=transcript.txt HERO KANA
wait_text "[パスワードを入力してください]"
# The entry's cursor stands right after "[PASSWORD]" on row 3, and blinks.
wait_cursor 3 11 on cursor-prompt
wait_cursor 3 11 off cursor-prompt-blink
xdotool key F2
wait_title "かな"
xdotool key --delay 30 s
wait_title "かな [s]"
xdotool key --delay 30 a k u r a
for _ in $(seq 1 50); do
  shoot kana-typed
  [ "$(count 80 32 24 16 "$white")" -gt 20 ] && break  # three "*" after "[PASSWORD]"
  sleep 0.1
done
[ "$(count 80 32 24 16 "$white")" -gt 20 ] || fail "no three asterisks after the prompt"
# Two cells after the asterisks hold no glyph pixel above the cursor's underline.
[ "$(count 104 32 16 14 "$white")" = 0 ] || fail "more than three characters were typed"
case "$(xdotool getwindowname "$wid")" in *"["*) fail "romaji left pending after 'sakura'" ;; esac
# The cursor has moved on to the cell after the three asterisks.
wait_cursor 3 14 on cursor-entry
[ "$(count 80 46 8 2 "$white")" = 0 ] || fail "the cursor is still under the first asterisk"
xdotool key Return
wait_text "GATE OPEN"
grep -qxF '[PASSWORD]***' transcript.txt || fail "the entry was not three characters: $(cat transcript.txt)"
# WAIT is a single-key wait: no cursor, neither where the entry's was nor at the text
# cursor (row 5, column 1), in any shot over two blink periods and more.
for _ in $(seq 1 50); do
  shoot cursor-key-wait
  [ "$(count 0 48 72 16 "$white")" -gt 40 ] && break  # GATE OPEN on row 4
  sleep 0.1
done
start=$(date +%s%N)
shots=0
while [ "$shots" -lt 5 ] || [ $(( ($(date +%s%N) - start) / 1000000 )) -lt 1000 ]; do
  shoot cursor-key-wait
  cursor_in_shot 3 14 off || fail "the entry's cursor shows during the single-key wait"
  [ "$(count 0 64 640 16 "$white")" = 0 ] || fail "a cursor shows on row 5 during the single-key wait"
  shots=$((shots + 1))
done
[ "$(count 0 48 72 16 "$white")" -gt 40 ] || fail "no glyph pixels of GATE OPEN on row 4"
shoot kana-gate
end_run "the kana run"
echo "kana mode: さくら typed as sakura opened the gate; the entry's cursor blinked after the prompt and after the asterisks, none during WAIT ($shots shots)"

# --- the bundled sample quest, its password typed in kana mode ------------------------------
# The sample's keys (examples/sample.keys) with the fixed clock the headless sample run
# uses, so that its two battles are won, each key typed once the record shows the one before
# it taken. The password さくら is typed as F2, "sakura", F2; the run reaches the quest's
# end and a replay of its record gives the same character file.
mkdir "$work/sample"
cp "$source_dir/examples/HERO.KMB" "$source_dir/examples/SAMPLE.VLK" "$work/sample/"
cp "$work/sample/HERO.KMB" "$work/sample/HERO.ORIG"
# The sample's keys after the password and its Return, one xdotool key name a line.
od -An -v -c -j 8 "$source_dir/examples/sample.keys" | tr -s ' ' '\n' | grep -v '^$' >"$work/sample/keys"
grep -qvx '[aZ]' "$work/sample/keys" && fail "examples/sample.keys holds other keys than a and Z after the password"
cd "$work/sample"
record="$work/sample/play.txt"
typed=0
start_window --fast --clock=12:00:00.00 --record=play.txt --transcript=transcript.txt HERO SAMPLE
wait_text "（何かキーを押すと門の前に進みます）"
type_key a
wait_text "[パスワードを入力してください]"
xdotool key F2
wait_title "かな"
# Each kana is one key of the record once its romaji is complete.
for pair in "s a" "k u" "r a"; do
  read -r consonant vowel <<<"$pair"
  type_key "$consonant" 0
  wait_title "かな [$consonant]"
  type_key "$vowel"
done
shoot sample-password
xdotool key F2
for _ in $(seq 1 50); do
  case "$(xdotool getwindowname "$wid")" in *"かな"*) sleep 0.1 ;; *) break ;; esac
done
case "$(xdotool getwindowname "$wid")" in *"かな"*) fail "F2 did not switch the kana mode off" ;; esac
type_key Return
wait_text "門が開いた。"
end_line="クエスト達成！　おめでとう。"
while read -r key; do
  grep -qxF "$end_line" transcript.txt && break
  type_key "$key"
done <"$work/sample/keys"
wait_text "$end_line"
# The end's screen: the quest's last line in yellow on row 10 (COLOR 6).
for _ in $(seq 1 50); do
  shoot sample-end
  [ "$(count 0 144 224 16 "$yellow")" -gt 100 ] && break
  sleep 0.1
done
[ "$(count 0 144 224 16 "$yellow")" -gt 100 ] || fail "the sample's end shows no yellow line on row 10"
xdotool key a
status=0
wait "$velk_pid" || status=$?
velk_pid=""
[ "$status" = 0 ] || fail "the sample ended with status $status: $(cat velk.log)"
grep -c '^key ' play.txt | grep -qx 62 || fail "the sample took $(grep -c '^key ' play.txt) keys, not 62"
{ grep -qxF 'key さ' play.txt && grep -qxF 'key く' play.txt && grep -qxF 'key ら' play.txt; } ||
  fail "the record does not hold さくら: $(head -n 12 play.txt)"
cmp -s HERO.KMB HERO.ORIG && fail "the sample's won battles did not write the character file"
mkdir replay
cp HERO.ORIG replay/HERO.KMB
cp SAMPLE.VLK play.txt replay/
(cd replay && "$velk" --replay=play.txt >/dev/null 2>errors.txt) || fail "the replay failed: $(cat replay/errors.txt)"
cmp -s replay/HERO.KMB HERO.KMB || fail "the replay's character file differs from the window's"
echo "sample: さくら typed in kana mode, both battles won, the end reached in $(grep -c "^key " play.txt) keys and replayed alike"

# --- no sound device: one quiet line ----------------------------------------------------------
# Through ALSA on a machine without a sound card, what the audio library prints never
# reaches stderr; velk says once that the bell is silent, and with --mute says nothing. With
# a card the bells sound and stderr stays empty.
mkdir "$work/bell"
cp "$work/HERO.ORIG" "$work/bell/HERO.KMB"
crlf "PRINT" "BELL TEST" "BEEP" "BEEP" "WAIT" "BEEP" "PRINT" "AFTER" "WAIT" "END" >"$work/bell/BELL.VLK"
cd "$work/bell"
if [ -e /dev/snd ] && grep -q '^ *[0-9]' /proc/asound/cards 2>/dev/null; then
  said=""
else
  said="velk: no sound device; the bell is silent"
fi
for mute in "" --mute; do
  SDL_AUDIODRIVER=alsa start_window $mute --transcript=transcript.txt HERO BELL
  wait_text "BELL TEST"
  xdotool key Return
  wait_text "AFTER"
  end_run "the bell run ${mute:-without --mute}"
  want=$said
  [ -n "$mute" ] && want=""
  [ "$(cat velk.log)" = "$want" ] || fail "stderr of the bell run ${mute:-without --mute} is not '$want':
$(cat velk.log)"
done
echo "no sound device: ${said:-a sound card is there, the bells sounded}; with --mute nothing said"

# --- paste: the clipboard's text answers two passwords ---------------------------------------
# The clipboard holds ひéみつ: é has no Shift_JIS form and is dropped (with a bell), so Ctrl+V
# types ひみつ for the first gate, and Shift+Insert the same for the second.
mkdir "$work/paste"
cp "$work/HERO.ORIG" "$work/paste/HERO.KMB"
crlf "PRINT" "PASTE TEST" "PASS" "ひみつ" "PRINT" "FIRST GATE" "PASS" "ひみつ" "PRINT" "SECOND GATE" \
  "WAIT" "END" | iconv -f UTF-8 -t CP932 >"$work/paste/PASTE.VLK"
printf 'ひéみつ' >"$work/paste/clip.txt"
xclip -quiet -selection clipboard -i "$work/paste/clip.txt" >/dev/null 2>&1 &
xclip_pid=$!
for _ in $(seq 1 50); do
  [ "$(xclip -selection clipboard -o 2>/dev/null || true)" = "ひéみつ" ] && break
  sleep 0.1
done
[ "$(xclip -selection clipboard -o 2>/dev/null || true)" = "ひéみつ" ] || fail "the clipboard could not be set"
cd "$work/paste"
start_window --transcript=transcript.txt HERO PASTE
wait_text "[パスワードを入力してください]"
xdotool key ctrl+v
for _ in $(seq 1 50); do
  shoot paste-typed
  [ "$(count 80 32 24 16 "$white")" -gt 20 ] && break  # three "*" after "[PASSWORD]"
  sleep 0.1
done
[ "$(count 80 32 24 16 "$white")" -gt 20 ] || fail "Ctrl+V typed no three characters"
[ "$(count 104 32 16 14 "$white")" = 0 ] || fail "Ctrl+V typed more than three characters"
xdotool key Return
wait_text "FIRST GATE"
xdotool key shift+Insert
xdotool key Return
wait_text "SECOND GATE"
grep -c -xF '[PASSWORD]***' transcript.txt | grep -qx 2 || fail "the pasted entries were not three characters: $(cat transcript.txt)"
shoot paste-gate
end_run "the paste run"
kill "$xclip_pid" 2>/dev/null || true
wait "$xclip_pid" 2>/dev/null || true
xclip_pid=""
echo "paste: Ctrl+V and Shift+Insert answered ひみつ from the clipboard"

# --- Ctrl+C and SIGTERM end the run in order, as in the terminal --------------------------
# During a key wait and while a shell command runs: the status 130 (Ctrl+C typed in the window) or 143
# (SIGTERM), the play record closed with that status (so the run ended in order, not by the
# last-resort exit), the transcript whole, and the character file untouched.
mkdir "$work/ends"
crlf "PRINT" "ENDS TEST" "WAIT" "PRINT" "SHELL" "DOS" "echo started > started.txt; sleep 30" "PRINT" "NEVER" "END" \
  >"$work/ends/ENDS.VLK"
cd "$work/ends"
for way in ctrl+c-at-wait SIGTERM-at-wait ctrl+c-in-shell SIGTERM-in-shell; do
  rm -f HERO.KMB record.txt transcript.txt started.txt
  cp "$work/HERO.ORIG" HERO.KMB
  start_window --record=record.txt --transcript=transcript.txt HERO ENDS
  wait_text "ENDS TEST"
  case "$way" in
    *in-shell)
      xdotool key Return
      for _ in $(seq 1 100); do [ -e started.txt ] && break; sleep 0.1; done
      [ -e started.txt ] || fail "$way: the shell command did not start" ;;
  esac
  case "$way" in
    ctrl+c*) xdotool key ctrl+c; want=130 ;;
    SIGTERM*) kill -TERM "$velk_pid"; want=143 ;;
  esac
  status=0
  wait "$velk_pid" || status=$?
  velk_pid=""
  [ "$status" = "$want" ] || fail "$way: status $status, not $want: $(cat velk.log)"
  [ "$(tail -n 1 record.txt)" = "# the run ended with status $want" ] ||
    fail "$way: the record does not end in order: $(tail -n 3 record.txt)"
  grep -qxF "ENDS TEST" transcript.txt || fail "$way: the transcript lost its text"
  ! grep -qxF "NEVER" transcript.txt || fail "$way: the run went on after it was ended"
  cmp -s HERO.KMB "$work/HERO.ORIG" || fail "$way: the character file changed"
  echo "$way: status $want, the record closed in order, the character file whole"
done

# --- a scale larger than the screen --------------------------------------------------------
# On the 1600 x 1000 screen --scale=4 (2560 x 1600) cannot be had: the window takes the
# largest that fits, 2 (1280 x 800), and says so on stderr; --scale=2 says nothing.
mkdir "$work/scale"
cp "$work/HERO.ORIG" "$work/scale/HERO.KMB"
crlf "PRINT" "SCALE TEST" "WAIT" "END" >"$work/scale/SCALE.VLK"
cd "$work/scale"
for asked in 4 2; do
  start_window --scale="$asked" --transcript=transcript.txt HERO SCALE
  wait_text "SCALE TEST"
  size=$(xdotool getwindowgeometry "$wid" | awk '/Geometry:/ { print $2 }')
  [ "$size" = 1280x800 ] || fail "--scale=$asked: the window is $size, not 1280x800"
  end_run "the --scale=$asked run"
  said="velk: --scale=$asked is larger than the screen allows; the window takes --scale=2"
  if [ "$asked" = 4 ]; then
    grep -qxF "$said" velk.log || fail "--scale=4: stderr did not say the scale taken: $(cat velk.log)"
  else
    [ ! -s velk.log ] || fail "--scale=2: stderr was not empty: $(cat velk.log)"
  fi
  echo "--scale=$asked: a 1280x800 window$([ "$asked" = 4 ] && echo ", and stderr said so")"
done

# --- the title: the files' names as they are on disk -----------------------------------------
# Typed in lower case and with their extensions, the names become the files' own in the title;
# when the character is not there, the title names no file made up from the words typed.
mkdir "$work/title"
cp "$work/HERO.ORIG" "$work/title/HERO.KMB"
crlf "PRINT" "TITLE TEST" "WAIT" "END" >"$work/title/TITLE.VLK"
cd "$work/title"
start_window --transcript=transcript.txt hero.kmb title.vlk
wait_text "TITLE TEST"
title=$(xdotool getwindowname "$wid")
[ "$title" = "velk - HERO.KMB / TITLE.VLK" ] || fail "the title is '$title'"
end_run "the title run"
start_window --transcript=transcript.txt NOHERO.KMB TITLE
for _ in $(seq 1 100); do grep -q "ERR=53" transcript.txt 2>/dev/null && break; sleep 0.1; done
grep -q "ERR=53" transcript.txt || fail "no error for the missing character: $(cat transcript.txt)"
title=$(xdotool getwindowname "$wid")
[ "$title" = "velk" ] || fail "with the character missing the title is '$title'"
for _ in $(seq 1 50); do
  kill -0 "$velk_pid" 2>/dev/null || break
  xdotool key Return 2>/dev/null || true
  sleep 0.1
done
status=0
wait "$velk_pid" || status=$?
velk_pid=""
[ "$status" = 53 ] || fail "the missing character ended with status $status"
echo "title: 'velk - HERO.KMB / TITLE.VLK' for hero.kmb title.vlk, 'velk' while the character is missing"

# --- an error stop: its line in the title while it waits for its key ---------------------------
# A quest stopped at its line 5 (a colour out of range), and a quest that is not there: while
# the stop waits for its key the title is the line that stderr gets after the run, and stderr
# gets that line alone.
mkdir "$work/stop"
cp "$work/HERO.ORIG" "$work/stop/HERO.KMB"
crlf "PRINT" "STOP TEST" "WAIT" "COLOR" "33" "END" >"$work/stop/STOP.VLK"
cd "$work/stop"
for quest in STOP NOQUEST; do
  case $quest in
    STOP) line="velk: STOP.VLK:5: 引数が許される範囲ではありません(ERR=5)"; want=5 ;;
    NOQUEST) line="velk: NOQUEST.VLK: ファイルが見つかりません(ERR=53)"; want=53 ;;
  esac
  rm -f transcript.txt
  start_window --transcript=transcript.txt HERO "$quest"
  [ "$quest" = STOP ] && { wait_text "STOP TEST"; xdotool key Return; }
  wait_text "module=VELK     at address 0000:0000"  # the stop waits for its key from here
  title=""
  for _ in $(seq 1 50); do
    title=$(xdotool getwindowname "$wid")
    [ "$title" = "$line" ] && break
    sleep 0.1
  done
  [ "$title" = "$line" ] || fail "$quest: during the error stop the title is '$title', not '$line'"
  kill -0 "$velk_pid" 2>/dev/null || fail "$quest: the run ended before its stop's key: $(cat velk.log)"
  for _ in $(seq 1 50); do
    kill -0 "$velk_pid" 2>/dev/null || break
    xdotool key Return 2>/dev/null || true
    sleep 0.1
  done
  status=0
  wait "$velk_pid" || status=$?
  velk_pid=""
  [ "$status" = "$want" ] || fail "$quest: the error stop ended with status $status, not $want"
  [ "$(cat velk.log)" = "$line" ] || fail "$quest: stderr is not the error's line alone: $(cat velk.log)"
  echo "error stop of $quest: the title '$line' while it waited, the same line on stderr"
done

echo "window test passed (first ordinary hit at frame $hit_frame over the $struck)"
