#!/usr/bin/env bash
# The terminal display in a real terminal: tmux runs an interactive shell in a detached
# 80 x 25 pane, and velk runs there with --display=terminal on a small quest. Keys are
# typed with send-keys; the screen is read back with capture-pane (-e for its colours).
#
# Checked: a Japanese file name typed at the prompt (UTF-8 in, echoed, Backspace), the
# terminal's cursor at the entry's next character and hidden during single-key waits, text
# rows in Japanese and in colour, a cell picture's half blocks and their colours, the bells
# of BEEP reaching the terminal, the notice in a terminal smaller than 80 x 25 and the
# redraw after it grows again, Ctrl+Z with the modes put back while stopped and the redraw
# after fg, the last screen left above the shell's next line, and after each way out (a
# normal end, Ctrl+C, SIGTERM) the terminal's modes, cursor and wrapping as they were.
# Shell lines: Ctrl+C after a command left a process in the background, and Ctrl+C while a
# command runs, end the run with 130 and every process the commands started; a run with
# too few file descriptors stops with ERR=67 and puts the terminal back. Last, a recorded
# play of a quest with a password and a battle, replayed headless: the same character file,
# and the replay's trace shows at the quest's last wait the rows the pane showed there.
# Then the empty DOS line: the player's $SHELL gets the terminal in its own modes (cd /tmp
# and pwd, read and cat from the terminal), and after exit the game screen is back as it
# was and the run ends 0 with the modes put back; with --no-shell no shell is run. Last,
# names that hold an OSC, a BEL and a CSI show escaped and leave the pane's title alone.
# Then SIGTERM and SIGHUP to velk while the player's bash has the terminal: the shell, a job
# of it that ignores both signals and a process in a session of its own end with the run,
# which ends with 143 and 129, and the terminal's modes (stty -g and stty -a) are the ones
# from before velk started. Last, an error stop's line after the screen the run leaves.
#
#   bash terminal_tmux.sh VELK_BINARY SOURCE_DIR
#
# Skipped (77) only when tmux is not installed.
set -euo pipefail
velk=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

skip() { echo "SKIP: $*"; exit 77; }
fail() {
  echo "FAIL: $*"
  if [ -n "${sock:-}" ] && [ -S "$sock" ]; then
    echo "--- the pane:"
    tmux -S "$sock" capture-pane -p -t velk 2>/dev/null || true
  fi
  exit 1
}

command -v tmux >/dev/null || skip "tmux is not installed (tools/install-deps.sh installs it)"
command -v iconv >/dev/null || fail "iconv is missing"
command -v perl >/dev/null || fail "perl is missing"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-tmux.XXXXXX")
sock="$work/tmux.sock"
cleanup() {
  local status=$?
  tmux -S "$sock" kill-server 2>/dev/null || true
  # The panes' programs may still be writing their last bytes into the folder for a moment.
  for _ in $(seq 50); do
    rm -rf "$work" 2>/dev/null && break
    sleep 0.1
  done
  exit "$status"
}
trap cleanup EXIT

# --- the character and the quest -------------------------------------------------------
crlf() { printf '%s\r\n' "$@"; }
{
  crlf "[KAMBO Ver1.5 DATE]" "HERO" " 120 " " 5 " " 5 " "SWORD" "KICK"
  crlf " 25 " " 12 " " 0 " " 0 " " 1 "
  for _ in $(seq 1 16); do crlf "6666666666666666"; done
} >"$work/HERO.KMB"

# A 4 x 4 picture of 8-pixel cells: picture rows 2 and 3 are the top and the bottom half of
# text row 2, so text row 2 shows, in columns 3 and 4, blue over magenta and red over green.
# Rows 1 to 3 stay blank for it; row 4 is red Japanese text, two bells, row 5 white.
{
  crlf CLS 0
  crlf CG 4 8 0000 0120 0340 0000
  crlf PRINT "" PRINT "" PRINT ""
  crlf COLOR 4 PRINT "こんにちは、世界" BEEP BEEP COLOR 7 PRINT "ABC"
  crlf WAIT
  crlf PASS "さくら"
} | iconv -f UTF-8 -t CP932 >"$work/クエスト.VLK"

# Shell lines: one leaves a sleep in the background, the other waits for one.
{
  crlf PRINT "shell quest"
  crlf DOS 'sleep 1000 > /dev/null 2>&1 & echo $! > sleep.pid; echo started'
  crlf PRINT "after the shell" WAIT
} >"$work/SHELL.VLK"
crlf DOS 'sleep 1000 & echo $! > running.pid; echo running; wait' >"$work/RUNNING.VLK"

cat >"$work/cells.pl" <<'EOF'
# Reads capture-pane -e output and prints row ROW's cells, one a line: "COLUMN FG BG CHAR".
# Colours: 0-7 for SGR 30-37/40-47, pN for the 256-colour entry N, d for the default.
use strict;
use warnings;
binmode STDIN, ':encoding(UTF-8)';
binmode STDOUT, ':encoding(UTF-8)';
# tmux writes each colour change once, so the colours carry over from row to row.
my $want = shift;
my $n = 0;
my ($fg, $bg) = ('d', 'd');
while (my $line = <STDIN>) {
  ++$n;
  chomp $line;
  my $column = 1;
  while (length $line) {
    if ($line =~ s/^\e\[([0-9;]*)m//) {
      my @p = split /;/, ($1 eq '' ? '0' : $1);
      while (@p) {
        my $p = shift @p;
        if ($p == 0) { ($fg, $bg) = ('d', 'd'); }
        elsif ($p >= 30 && $p <= 37) { $fg = $p - 30; }
        elsif ($p >= 40 && $p <= 47) { $bg = $p - 40; }
        elsif ($p == 39) { $fg = 'd'; }
        elsif ($p == 49) { $bg = 'd'; }
        elsif (($p == 38 || $p == 48) && @p >= 2 && $p[0] == 5) {
          shift @p;
          my $v = shift @p;
          if ($p == 38) { $fg = "p$v"; } else { $bg = "p$v"; }
        }
      }
    } elsif ($line =~ s/^\e[^A-Za-z]*[A-Za-z]//) {
    } else {
      my $ch = substr($line, 0, 1, '');
      print "$column $fg $bg $ch\n" if $n == $want;
      $column += ($ch =~ /[\x{3000}-\x{9FFF}\x{FF01}-\x{FF60}]/) ? 2 : 1;
    }
  }
  last if $n == $want;
}
EOF

# --- tmux ------------------------------------------------------------------------------
printf '%s\n' 'set -g status off' 'set -g default-terminal screen' 'set -g history-limit 0' \
  >"$work/tmux.conf"
tmux -S "$sock" -f "$work/tmux.conf" new-session -d -s velk -x 80 -y 25 -c "$work" \
  "env -i PATH='$PATH' HOME='$work' TERM=screen LANG=C.UTF-8 LC_ALL=C.UTF-8 PS1='sh$ ' \
     bash --norc --noprofile -i"

t() { tmux -S "$sock" "$@"; }
screen() { t capture-pane -p -t velk; }
row() { screen | sed -n "${1}p"; }
type_line() {
  t send-keys -t velk -l "$1"
  t send-keys -t velk Enter
}
wait_for() {  # wait_for PATTERN [what]: until the pane shows PATTERN (a fixed string)
  for _ in $(seq 1 150); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "the pane never showed '$1'${2:+ ($2)}"
}
# key_until_status STATUS KEY PAUSE WHAT: an error stop lets a moment pass and drops what
# was typed before it waits, so KEY is typed every PAUSE seconds until the pane shows
# status=STATUS; what reached the shell after the end is wiped from its line.
key_until_status() {
  for _ in $(seq 1 30); do
    screen | grep -qF "status=$1" && break
    t send-keys -t velk "$2"
    sleep "$3"
  done
  wait_for "status=$1" "$4"
  t send-keys -t velk C-u
}
wait_gone() {
  for _ in $(seq 1 150); do
    if ! screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "the pane kept showing '$1'"
}
cell() {  # cell ROW COLUMN: "FG BG CHAR" of that cell
  t capture-pane -e -p -t velk | perl "$work/cells.pl" "$1" |
    awk -v c="$2" '$1 == c { print $2, $3, $4 }'
}
expect_row() {
  local got
  got=$(row "$1" | sed 's/ *$//')
  [ "$got" = "$2" ] || fail "row $1 is '$got', expected '$2'${3:+ ($3)}"
}
expect_cell() {
  local got
  got=$(cell "$1" "$2")
  [ "$got" = "$3" ] || fail "cell $1,$2 is '$got', expected '$3'${4:+ ($4)}"
}
flag() { t display -p -t velk "#{$1}"; }
# cursor_is hidden WHEN, or cursor_is ROW COLUMN WHEN: waits until the terminal's cursor is
# hidden, or shown at that cell (counted from 1).
cursor_is() {
  local want got=""
  if [ "$1" = hidden ]; then want=hidden; else want="at $1,$2"; fi
  for _ in $(seq 1 150); do
    got=$(t display -p -t velk '#{cursor_flag} #{cursor_y} #{cursor_x}' |
      awk '$1 == 0 { print "hidden" } $1 == 1 { print "at " $2 + 1 "," $3 + 1 }')
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "the cursor is $got, not $want (${*: -1})"
}
children() {  # children PID: the processes whose parent is PID
  local stat pid ppid
  for stat in /proc/[0-9]*/stat; do
    { read -r pid _ _ ppid _ <"$stat"; } 2>/dev/null || continue
    if [ "$ppid" = "$1" ]; then echo "$pid"; fi
  done
}
velk_pid() {  # velk, under the subshell under the pane's shell
  local sub
  for sub in $(children "$(flag pane_pid)"); do children "$sub"; done | head -n 1
}
check_modes_back() {  # check_modes_back WHAT N: the modes saved as modes-N.txt are the first
  local what=$1 file="$work/modes-$2.txt"
  for _ in $(seq 1 150); do
    [ -s "$file" ] && break
    sleep 0.1
  done
  [ -s "$file" ] || fail "no modes were saved after $what"
  cmp -s "$work/before.txt" "$file" || fail "the terminal's modes differ after $what"
  if [ -e "$work/modes-a-$2.txt" ]; then
    diff "$work/before-a.txt" "$work/modes-a-$2.txt" >&2 ||
      fail "stty -a shows other modes after $what"
  fi
  [ "$(flag cursor_flag)" = 1 ] || fail "the cursor is still hidden after $what"
  [ "$(flag wrap_flag)" = 1 ] || fail "lines do not wrap after $what"
}
# Runs velk with the words given, in a subshell (so that Ctrl+Z stops the whole line and the
# echo waits for velk); right after it, before the shell's line editing can change them, the
# terminal's modes go to modes-a-N.txt (stty -a) and then modes-N.txt (stty -g).
run_velk() {
  local n=$1
  shift
  type_line "( '$velk' --display=terminal $*; echo \"status=\$?\" ); stty -a > modes-a-$n.txt; stty -g > modes-$n.txt"
}

wait_for 'sh$' "the shell's prompt"
t pipe-pane -t velk "cat >> '$work/pane.log'"  # every byte the pane gets, for the bells
type_line 'stty -g > before.txt; stty -a > before-a.txt; clear'
sleep 0.2

# --- 1: a whole run --------------------------------------------------------------------
run_velk 2 HERO
wait_for '[VELK FILE ?]' "the scenario prompt"
screen | grep -qxF 'クエスト.VLK' || fail "the listing does not show クエスト.VLK"
[ "$(flag wrap_flag)" = 0 ] || fail "lines wrap while velk runs"
# The entry shows the terminal's cursor where the next character goes: after the prompt,
# after each echo (a Japanese character takes two columns), back with Backspace.
prompt_row=$(screen | grep -nF '[VELK FILE ?]' | cut -d: -f1)
cursor_is "$prompt_row" 14 "after the scenario prompt"
t send-keys -t velk -l 'クエストX'
wait_for '[VELK FILE ?]クエストX' "the typed name's echo"
cursor_is "$prompt_row" 23 "after the typed name"
t send-keys -t velk BSpace
wait_gone 'クエストX'
screen | grep -qxF '[VELK FILE ?]クエスト' || fail "Backspace did not take back the X"
cursor_is "$prompt_row" 22 "after Backspace"
t send-keys -t velk Enter
wait_for 'ABC' "the quest's text"
cursor_is hidden "the single-key wait of WAIT"

check_screen() {
  local when=$1
  expect_row 1 "" "$when"
  expect_row 4 "こんにちは、世界" "$when"
  expect_row 5 "ABC" "$when"
  expect_cell 2 3 "4 5 ▀" "blue over magenta, $when"
  expect_cell 2 4 "1 2 ▀" "red over green, $when"
  expect_cell 4 1 "1 0 こ" "red text on black, $when"
  expect_cell 5 1 "7 0 A" "white text on black, $when"
}
check_screen "first drawing"

# A terminal smaller than 80 x 24: a notice, then the screen again when it has grown; a
# key typed while the notice shows does not end the quest's WAIT.
t resize-window -t velk -x 60 -y 20
wait_for 'velk needs 80x24' "the notice of a small terminal"
t send-keys -t velk x
t resize-window -t velk -x 80 -y 24
wait_for 'ABC' "the screen at 80 x 24"
screen | grep -qF 'velk needs' && fail "the notice shows at 80 x 24"
[ "$(screen | wc -l)" = 24 ] || fail "the pane is not 24 rows"
expect_row 4 "こんにちは、世界" "the text at 80 x 24"
expect_row 5 "ABC" "the text at 80 x 24"
t resize-window -t velk -x 79 -y 24
wait_for 'velk needs 80x24, this terminal is 79x24' "the notice at 79 x 24"
t send-keys -t velk y
t resize-window -t velk -x 80 -y 25
wait_for 'ABC' "the redraw after the resize"
check_screen "after the resize"
sleep 0.3
screen | grep -qF '[PASSWORD]' && fail "a key typed while the notice showed was taken as game input"

# Ctrl+Z: stopped with the modes put back, fg draws the screen again.
t send-keys -t velk C-z
wait_for 'Stopped' "the shell's notice of the stopped job"
# While stopped, the shell has its prompt on a terminal in its own modes.
type_line 'stty -g > modes-1.txt'
check_modes_back "Ctrl+Z" 1
type_line 'fg'
wait_for 'ABC' "the redraw after fg"
wait_gone 'Stopped'
check_screen "after fg"

# WAIT, then a wrong password: the program ends at once, the screen stays.
t send-keys -t velk x
wait_for '[PASSWORD]' "the password prompt"
password_row=$(screen | grep -nF '[PASSWORD]' | cut -d: -f1)
cursor_is "$password_row" 11 "after the password prompt"
t send-keys -t velk -l 'さくや'
wait_for '[PASSWORD]***' "the masked echo"
cursor_is "$password_row" 14 "after the masked echo"
t send-keys -t velk Enter
wait_for '(HIT AND KEY!!)]' "the wrong password's message"
cursor_is hidden "the key wait after the wrong password"
t send-keys -t velk z
wait_for 'status=0' "the end of the run"
# The last screen stays as it was; the shell's lines come below it (on a 25-row terminal
# they scroll it up by a row or two).
hello_row=$(screen | grep -nxF 'こんにちは、世界' | cut -d: -f1)
[ -n "$hello_row" ] || fail "the last screen lost its text"
expect_row $((hello_row + 1)) "ABC" "the last screen after the run"
screen | grep -qF '[パスワードが違います]' || fail "the last screen lost its messages"
status_row=$(screen | grep -nF 'status=0' | cut -d: -f1)
last_text=$(screen | grep -nF '強制終了します' | cut -d: -f1)
[ "$status_row" -gt "$last_text" ] || fail "the shell's output is not below the last screen"
check_modes_back "a normal end" 2
bells=$(tr -cd '\a' <"$work/pane.log" | wc -c)
[ "$bells" = 2 ] || fail "the terminal got $bells bells for the quest's two BEEPs"

# --- 2: Ctrl+C while waiting for a key -------------------------------------------------
type_line 'clear'
run_velk 3 HERO クエスト
wait_for 'ABC' "the second run"
check_screen "the second run"
t send-keys -t velk C-c
wait_for 'status=130' "the end by Ctrl+C"
check_modes_back "Ctrl+C" 3

# --- 3: SIGTERM while waiting for a key ------------------------------------------------
type_line 'clear'
run_velk 4 HERO クエスト
wait_for 'ABC' "the third run"
pid=$(velk_pid)
[ -n "$pid" ] || fail "no velk process under the pane's shell"
kill -TERM "$pid"
wait_for 'status=143' "the end by SIGTERM"
check_modes_back "SIGTERM" 4

# --- 4: Ctrl+C after a shell line left a process in the background ---------------------
ended() {  # ended PID: the process is gone, or a zombie
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  case "${stat##*) }" in Z* | X*) return 0 ;; esac
  return 1
}
expect_ended() {  # expect_ended PIDFILE WHAT
  local pid
  pid=$(cat "$work/$1")
  [ -n "$pid" ] || fail "no process id in $1"
  for _ in $(seq 1 150); do
    if ended "$pid"; then return 0; fi
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  fail "the process of $1 outlived the run ($2)"
}
type_line 'clear'
run_velk 5 HERO SHELL
wait_for 'after the shell' "the shell quest"
screen | grep -qxF 'started' || fail "the shell line's output is not on the screen"
[ -s "$work/sleep.pid" ] || fail "the shell line wrote no pid file"
ended "$(cat "$work/sleep.pid")" && fail "the background process ended with its shell"
t send-keys -t velk C-c
wait_for 'status=130' "the end by Ctrl+C after the shell line"
check_modes_back "Ctrl+C after a shell line" 5
expect_ended sleep.pid "Ctrl+C after the shell line"

# --- 5: Ctrl+C while a shell line runs --------------------------------------------------
type_line 'clear'
run_velk 6 HERO RUNNING
wait_for 'running' "the running shell line"
t send-keys -t velk C-c
wait_for 'status=130' "the end by Ctrl+C while the shell line runs"
check_modes_back "Ctrl+C while a shell line runs" 6
expect_ended running.pid "Ctrl+C while the shell line runs"

# --- 6: too few file descriptors --------------------------------------------------------
# With 5 the start-up's files cannot be opened, with 7 (the run's hold on its character
# takes one) the shell line's pipe cannot. A sanitizer build is left out: the sanitizers'
# own checks need descriptors too.
n=7
limits="5 7"
if ldd "$velk" 2>/dev/null | grep -E 'lib(asan|ubsan)' >/dev/null; then  # no -q: ldd must not meet a closed pipe under pipefail
  echo "note: a sanitizer build; the runs with too few descriptors are left out"
  limits=""
fi
for limit in $limits; do
  type_line 'clear'
  type_line "( ulimit -n $limit; '$velk' --display=terminal HERO SHELL; echo \"status=\$?\" ); stty -g > modes-$n.txt"
  wait_for 'ファイルが多すぎます(ERR=67)' "the error stop with $limit descriptors"
  if [ "$limit" = 7 ]; then
    screen | grep -qxF 'shell quest' || fail "with 7 descriptors the run did not reach the shell line"
  fi
  key_until_status 67 x 0.5 "the end of the run with $limit descriptors"
  check_modes_back "the error stop with $limit descriptors" $n
  n=$((n + 1))
done

# --- 7: a recorded play, replayed headless ---------------------------------------------
# A quest with a Japanese password and a battle on the real time of day, played in the
# terminal and recorded. Each key is sent once the record shows the one before it taken (the
# record is written out at every key wait). At END's wait the record so far replays headless
# to that wait (its keys run out there, status 3), and the replay's trace shows there the
# rows the pane shows; after the last key the whole record replays to the same character
# file and the same rows at END's wait.
mkdir "$work/rec"
{
  crlf "[KAMBO Ver1.5 DATE]" "HERO" " 120 " " 5 " " 5 " "SWORD" "KICK"
  crlf " 25 " " 12 " " 0 " " 0 " " 1 "
  for _ in $(seq 1 16); do crlf "6666666666666666"; done
} >"$work/rec/HERO.KMB"
cp "$work/rec/HERO.KMB" "$work/rec/HERO.ORIG"
{
  crlf PRINT "記録のテスト" PASS "さくら" VS "オーガ" - 100 "オーガは倒れた" "HEROは倒れた"
  for _ in $(seq 1 16); do crlf "1111111111111111"; done
  crlf PRINT "THE END" PRINT "おわり（記録のテスト）" END
} | iconv -f UTF-8 -t CP932 >"$work/rec/REC.VLK"

keys_taken() { grep -c '^key ' "$work/rec/play.txt" 2>/dev/null || true; }
sent=0
# Sends keys (send-keys arguments) that type COUNT keys, and waits until the record holds
# them all.
send() {
  local count=$1
  shift
  t send-keys -t velk "$@"
  sent=$((sent + count))
  for _ in $(seq 1 100); do
    [ "$(keys_taken)" = "$sent" ] && return 0
    sleep 0.1
  done
  fail "the record holds $(keys_taken) keys, not the $sent sent"
}
# Lines without the empty ones at the end.
trim_end() { awk '{ line[NR] = $0; if ($0 != "") last = NR } END { for (i = 1; i <= last; i++) print line[i] }'; }
# The pane's rows 1 to 24 once they have settled (two captures alike), blanks at the end cut.
settled_rows() {
  local before now
  now=$(screen | head -n 24 | sed 's/ *$//')
  for _ in $(seq 1 50); do
    before=$now
    sleep 0.15
    now=$(screen | head -n 24 | sed 's/ *$//')
    [ "$now" = "$before" ] && break
  done
  printf '%s\n' "$now" | trim_end
}
# Replays the record as it is now in a fresh folder NAME; gives its status.
replay() {
  rm -rf "${work:?}/${1:?}"
  mkdir "$work/$1"
  cp "$work/rec/HERO.ORIG" "$work/$1/HERO.KMB"
  cp "$work/rec/REC.VLK" "$work/rec/play.txt" "$work/$1/"
  local status=0
  (cd "$work/$1" && "$velk" --replay=play.txt --trace=trace.txt >/dev/null 2>"$work/$1/errors.txt") ||
    status=$?
  echo "$status"
}
# Rows 1 to 24 of the replay's last key frame.
last_wait_rows() {
  awk '$1 == "frame" { key = ($3 == "key"); if (key) n = 0; next }
       key && /^\|/ { rows[++n] = substr($0, 2) }
       END { for (i = 1; i <= 24; i++) print rows[i] }' "$work/$1/trace.txt" | trim_end
}

type_line 'clear'
type_line "cd '$work/rec' && ( '$velk' --display=terminal --record=play.txt HERO REC; echo \"status=\$?\" ); cd '$work'"
wait_for '[PASSWORD]' "the recorded play's password prompt"
send 3 -l 'さくら'
send 1 Enter
for _ in $(seq 1 200); do
  settled_rows >"$work/rec/pane.txt"
  grep -qxF 'THE END' "$work/rec/pane.txt" && break
  send 1 Z
done
grep -qxF 'THE END' "$work/rec/pane.txt" || fail "the recorded play never reached its end"
grep -qxF 'key さ' "$work/rec/play.txt" || fail "the record does not hold the password's さ"
grep -q '^time ' "$work/rec/play.txt" || fail "the record holds no reading of the time of day"

part=$(replay part)
[ "$part" = 3 ] || fail "the replay of the record so far ended with $part, not 3: $(cat "$work/part/errors.txt")"
last_wait_rows part >"$work/part/rows.txt"
diff "$work/rec/pane.txt" "$work/part/rows.txt" >&2 ||
  fail "the replay's trace at END's wait is not what the pane showed"

t send-keys -t velk z
wait_for 'status=0' "the end of the recorded play"
cmp -s "$work/rec/HERO.KMB" "$work/rec/HERO.ORIG" && fail "the won battle did not write the character file"
whole=$(replay whole)
[ "$whole" = 0 ] || fail "the replay ended with $whole, not 0: $(cat "$work/whole/errors.txt")"
cmp -s "$work/whole/HERO.KMB" "$work/rec/HERO.KMB" ||
  fail "the replay's character file differs from the played one"
last_wait_rows whole >"$work/whole/rows.txt"
diff "$work/rec/pane.txt" "$work/whole/rows.txt" >&2 ||
  fail "the whole replay's trace at END's wait is not what the pane showed"
echo "recorded play: $sent keys, $(grep -c '^time ' "$work/rec/play.txt") time lines, replayed alike"

# --- 8: the empty DOS line hands the terminal to the player's own shell ------------------
# $SHELL is a script of ours, so that its prompt tells it from the pane's shell. In it: the
# terminal's modes as found at the start, a cd that lasts, a program reading the terminal,
# and after exit the game screen as it was and the run going on to its end.
{
  crlf PRINT "before the hand-over" DOS ""
  crlf PRINT "after the hand-over" END
} >"$work/HANDOVER.VLK"
printf '#!/bin/sh\nPS1="hand$ " exec /bin/sh -i\n' >"$work/myshell"
chmod +x "$work/myshell"
type_line 'clear'
type_line "export SHELL='$work/myshell'"
run_velk 20 HERO HANDOVER
wait_for 'hand$' "the player's own shell"
type_line "stty -g > '$work/modes-21.txt'"
check_modes_back "the hand-over" 21
type_line 'cd /tmp'
type_line 'pwd'
for _ in $(seq 1 150); do screen | grep -qxF '/tmp' && break; sleep 0.1; done
screen | grep -qxF '/tmp' || fail "pwd after cd /tmp did not show /tmp in the handed-over shell"
# shellcheck disable=SC2016  # the handed-over shell expands $x, not this one
type_line 'read x; echo "got <$x>"'
sleep 0.2
type_line 'typed here'
wait_for 'got <typed here>' "a program reading the handed-over terminal"
type_line 'cat; echo "cat ended"'
sleep 0.2
type_line 'to cat'
t send-keys -t velk C-d
wait_for 'cat ended' "cat ended by Ctrl+D"
type_line 'exit'
wait_for 'after the hand-over' "the game screen after the shell"
screen | grep -qF 'hand$' && fail "the handed-over shell's lines stayed on the game screen"
expect_row 1 "before the hand-over" "the game text from before the hand-over"
expect_row 2 "after the hand-over" "the game text after it"
[ "$(flag cursor_flag)" = 0 ] || fail "the cursor shows on the game screen after the hand-over"
t send-keys -t velk z
wait_for 'status=0' "the end of the run after the hand-over"
check_modes_back "the end after the hand-over" 20
echo "hand-over: the shell had the terminal, pwd showed /tmp, the screen came back"

# --- 9: --no-shell hands nothing over ---------------------------------------------------
type_line 'clear'
run_velk 22 --no-shell HERO HANDOVER
wait_for 'after the hand-over' "the quest with --no-shell"
screen | grep -qF 'hand$' && fail "--no-shell ran the player's shell"
t send-keys -t velk z
wait_for 'status=0' "the end of the run with --no-shell"
check_modes_back "the end with --no-shell" 22

# --- 10: names that hold terminal controls reach the pane escaped ---------------------
# A quest named with an OSC that would set the pane's title, a BEL and a CSI: --check's
# report, the error stop's line after the game's screen and a record's refusal show them
# as \x1B ... \x07, and the pane's title stays as it was.
title=$(flag pane_title)
crlf PRINT "named" >"$work/"$'Q\e]2;PWNED\a\e[2JX.VLK'
type_line 'clear'
type_line "'$velk' --check \$'Q\\e]2;PWNED\\a\\e[2JX.VLK'; echo \"status=\$?\""
wait_for 'Q\x1B]2;PWNED\x07\x1B[2JX.VLK:2: error: ' "--check's report naming the quest escaped"
run_velk 23 --fast HERO "\$'Q\\e]2;PWNED\\a'"
wait_for '(ERR=64)' "the error stop of a name with control bytes"
key_until_status 64 z 0.2 "the end of the error stop"
wait_for 'velk: Q\x1B]2;PWNED\x07.VLK: ' "the error stop's line naming the quest escaped"
type_line "'$velk' --replay=\$'\\e]2;PWNED\\a'; echo \"status=\$?\""
wait_for 'velk: cannot read the record \x1B]2;PWNED\x07: ' "the record's refusal"
[ "$(flag pane_title)" = "$title" ] || fail "the pane's title is '$(flag pane_title)', not '$title'"
grep -qF $'\e]2;PWNED' "$work/pane.log" && fail "an OSC from a name reached the pane"
echo "names with terminal controls: escaped in the pane, its title kept"

# --- 11: the run ends while the player's own shell has the terminal ----------------------
# The player's shell is bash, whose line editing turns echo off while it waits for a line.
# In it, a job that ignores SIGHUP and SIGTERM, and a process in a session of its own; then
# SIGTERM or SIGHUP to velk. Before SIGTERM the shell itself ignores SIGHUP (an interactive
# bash ignores SIGTERM anyway), so that it is killed after the grace with echo still off.
# velk has reaped all three before it ends.
printf '#!/bin/sh\nPS1="bash$ " exec bash --norc --noprofile -i\n' >"$work/mybash"
chmod +x "$work/mybash"
type_line "export SHELL='$work/mybash'"
gone() {  # gone PIDFILE WHAT: the process of PIDFILE is not there, not even as a zombie
  local pid
  pid=$(cat "$work/$1")
  [ -n "$pid" ] || fail "no process id in $1"
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    fail "the process of $1 outlived the run ($2)"
  fi
}
n=24
for sig in TERM HUP; do
  case $sig in TERM) want=143 ;; HUP) want=129 ;; esac
  rm -f "$work"/player-*.pid
  type_line 'clear'
  wait_gone 'bash$'  # the last run's shell is off the screen
  run_velk $n HERO HANDOVER
  wait_for 'bash$' "the player's bash before SIG$sig"
  if [ "$sig" = TERM ]; then type_line "trap '' HUP"; fi
  type_line "echo \$\$ > player-shell.pid; (trap '' HUP TERM; exec sleep 1000) & echo \$! > player-job.pid"
  type_line "setsid sh -c 'echo \$\$ > player-setsid.pid; exec sleep 1000' & echo ready-\$((6 * 7))"
  wait_for 'ready-42' "the player's bash with its job"
  for file in player-shell.pid player-job.pid player-setsid.pid; do
    for _ in $(seq 1 150); do
      [ -s "$work/$file" ] && break
      sleep 0.1
    done
    [ -s "$work/$file" ] || fail "the player's bash wrote no $file"
  done
  pid=$(velk_pid)
  [ -n "$pid" ] || fail "no velk process under the pane's shell (SIG$sig)"
  kill -"$sig" "$pid"
  wait_for "status=$want" "the end by SIG$sig during the hand-over"
  for file in player-shell.pid player-job.pid player-setsid.pid; do gone "$file" "SIG$sig"; done
  check_modes_back "SIG$sig while the player's bash had the terminal" $n
  n=$((n + 1))
done
echo "hand-over ended by SIGTERM and SIGHUP: no process left, the modes as before"

# --- 12: an error stop's line after the game's screen ------------------------------------
# The stop's rows stay on the screen the run leaves, and the error's line (FILE:LINE and the
# message) comes after them, on a line of its own, once the terminal is put back.
crlf PRINT "stop quest" COLOR 33 END >"$work/STOPPED.VLK"
type_line 'clear'
wait_gone 'ready-42'
run_velk $n HERO STOPPED
wait_for '引数が許される範囲ではありません(ERR=5)' "the error stop"
key_until_status 5 z 0.2 "the end of the error stop"
check_modes_back "the error stop" $n
stop_row=$(screen | grep -nxF '何かキーを押してください' | cut -d: -f1)
line_row=$(screen | grep -nxF 'velk: STOPPED.VLK:4: 引数が許される範囲ではありません(ERR=5)' | cut -d: -f1)
status_row=$(screen | grep -nxF 'status=5' | cut -d: -f1)
{ [ -n "$stop_row" ] && [ -n "$line_row" ] && [ -n "$status_row" ] &&
  [ "$stop_row" -lt "$line_row" ] && [ "$line_row" -lt "$status_row" ]; } ||
  fail "the error's line is not between the stop's screen and the shell's next line"
echo "error stop: its line after the screen the run left, before the shell's next line"

echo "PASS: terminal display under tmux"
