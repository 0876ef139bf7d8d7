#!/usr/bin/env bash
# The terminal display in the character sets and widths of real terminals, in tmux panes of
# 80 x 24. tmux draws characters of ambiguous width (○ ■ … Ω ─) as its locale's wcwidth
# says: one column under C.UTF-8, two under a C.UTF-8 made here with those characters two
# columns wide (tmux takes en_US.UTF-8 or C.UTF-8 for itself, looked up in LOCPATH). A
# Shift_JIS or an EUC-JP terminal is luit between the pane and velk, in a ja_JP locale made
# here with localedef.
#
# Checked, in each pane: velk asks the terminal how wide it draws ○ and lays the screen out
# to fit: text after ambiguous characters, after kana and after a picture starts in the
# column it has on the old machine, the picture's cells show in their colours (half blocks
# where the terminal draws them one column wide, blanks on the cell's main colour where it
# draws them two), --ambiguous-width=narrow and =wide draw as the answer does. Under
# ja_JP.EUC-JP (narrow) and ja_JP.SJIS (wide): the same screen through luit, and the
# password さくら typed in the terminal's set is taken. Under C and ISO-8859-1: one line on
# stderr says which locale to use, status 2, the terminal untouched.
#
#   bash terminal_locales.sh VELK_BINARY SOURCE_DIR
#
# With VELK_CAPTURES set to a folder, each pane's capture (text, and with -e its colours)
# is kept there. Skipped (77) when tmux, luit or localedef is missing, or the locales
# cannot be made.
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

for tool in tmux luit localedef; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (tools/install-deps.sh installs it)"
done
command -v iconv >/dev/null || fail "iconv is missing"
command -v perl >/dev/null || fail "perl is missing"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-locales.XXXXXX")
sock=""
cleanup() {
  local status=$?
  [ -z "$sock" ] || tmux -S "$sock" kill-server 2>/dev/null || true
  for _ in $(seq 50); do
    rm -rf "$work" 2>/dev/null && break
    sleep 0.1
  done
  exit "$status"
}
trap cleanup EXIT

# --- the locales ------------------------------------------------------------------------
# velk's: ja_JP in EUC-JP and in Shift_JIS (glibc's SHIFT_JIS charmap is not ASCII-compatible
# at 0x5C and 0x7E, so localedef wants -c). tmux's wide one: glibc's UTF-8 charmap with every
# character of ambiguous width (East Asian Width A, less the combining ones) two columns wide.
mkdir "$work/loc" "$work/wide"
localedef -i ja_JP -f EUC-JP "$work/loc/ja_JP.EUC-JP" >/dev/null 2>&1 ||
  skip "localedef cannot make ja_JP.EUC-JP (the locales package has its sources)"
localedef -c --no-warnings=ascii -i ja_JP -f SHIFT_JIS "$work/loc/ja_JP.SJIS" >/dev/null 2>&1 ||
  [ -e "$work/loc/ja_JP.SJIS/LC_CTYPE" ] || skip "localedef cannot make ja_JP.SJIS"
localedef -i en_US -f ISO-8859-1 "$work/loc/en_US.ISO-8859-1" >/dev/null 2>&1 ||
  skip "localedef cannot make en_US.ISO-8859-1"
perl -e '
  my $start;
  for my $cp (0 .. 0x110000) {
    my $c = $cp <= 0x10FFFF && ($cp < 0xD800 || $cp > 0xDFFF) ? chr($cp) : "";
    my $wide = $c ne "" && $c =~ /\p{East_Asian_Width=Ambiguous}/ && $c !~ /[\p{Mn}\p{Me}\p{Cf}\p{Co}]/;
    if ($wide) { $start = $cp unless defined $start; next; }
    next unless defined $start;
    printf "<U%04X>...<U%04X>\t2\n", $start, $cp - 1;
    undef $start;
  }' >"$work/ambiguous.txt"
zcat /usr/share/i18n/charmaps/UTF-8.gz |
  awk 'FNR == NR { extra = extra $0 "\n"; next } /^END WIDTH/ { printf "%s", extra } { print }' \
    "$work/ambiguous.txt" - >"$work/UTF-8-WIDE"
localedef -c -i C -f "$work/UTF-8-WIDE" "$work/wide/C.UTF-8" >/dev/null 2>&1 || true
[ -e "$work/wide/C.UTF-8/LC_CTYPE" ] || skip "localedef cannot make a UTF-8 locale of wide characters"
cp -r "$work/wide/C.UTF-8" "$work/wide/en_US.UTF-8"

# --- the character and the quest --------------------------------------------------------
crlf() { printf '%s\r\n' "$@"; }
{
  crlf "[KAMBO Ver1.5 DATE]" "HERO" " 120 " " 5 " " 5 " "SWORD" "KICK"
  crlf " 25 " " 12 " " 0 " " 0 " " 1 "
  for _ in $(seq 1 16); do crlf "6666666666666666"; done
} >"$work/HERO.KMB"
# Text row 2 holds a picture in columns 3 and 4 (blue over magenta, red over green) between
# letters. On the old machine every double-byte character takes two columns: END starts in
# column 11 of row 2, column 19 of rows 3 and 4, column 15 of row 5.
{
  crlf CLS 0
  crlf CG 4 8 0000 0120 0340 0000
  crlf PRINT ""
  crlf PRINT "ab  cd○■END"
  crlf PRINT "○×■…★→Ω─┼END"
  crlf PRINT "ABCDEFGHIJKLMNOPQREND"
  crlf PRINT "こんにちは○●END"
  crlf WAIT
  crlf PASS "さくら"
  crlf PRINT "THE END" END
} | iconv -f UTF-8 -t CP932 >"$work/AMB.VLK"
expected_columns="2 11
3 19
4 19
5 15"

# Prints "ROW COLUMN" for each row of the capture that holds END: the column END starts in,
# counting a wide character two columns and one of ambiguous width as AMBIGUOUS says.
cat >"$work/columns.pl" <<'EOF'
use strict;
use warnings;
binmode STDIN, ':encoding(UTF-8)';
my $ambiguous = shift;
my $row = 0;
while (my $line = <STDIN>) {
  ++$row;
  chomp $line;
  my $at = index($line, 'END');
  next if $at < 0;
  my $column = 1;
  for my $c (split //, substr($line, 0, $at)) {
    $column += $c =~ /[\p{East_Asian_Width=Wide}\p{East_Asian_Width=Fullwidth}]/ ? 2
             : $c =~ /\p{East_Asian_Width=Ambiguous}/ ? $ambiguous : 1;
  }
  print "$row $column\n";
}
EOF

# --- tmux -------------------------------------------------------------------------------
t() { tmux -S "$sock" "$@"; }
screen() { t capture-pane -p -t velk; }
wait_for() {
  for _ in $(seq 1 150); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "the pane never showed '$1'${2:+ ($2)}"
}
# Waits until a whole line of the pane matches the extended regular expression: not the
# command line typed, which holds the same words.
wait_for_line() {
  for _ in $(seq 1 150); do
    if screen | grep -qxE -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "the pane never showed a line '$1'${2:+ ($2)}"
}
type_line() {
  t send-keys -t velk -l "$1"
  t send-keys -t velk Enter
}
# Starts a tmux server whose ambiguous width is narrow or wide, with a shell in an 80 x 24
# pane.
start_tmux() {
  local width=$1 locpath=""
  [ "$width" = wide ] && locpath="$work/wide"
  [ -n "$sock" ] && tmux -S "$sock" kill-server 2>/dev/null
  sock="$work/tmux-$width.sock"
  printf '%s\n' 'set -g status off' 'set -g default-terminal screen' 'set -g history-limit 0' \
    >"$work/tmux.conf"
  LOCPATH=$locpath tmux -S "$sock" -f "$work/tmux.conf" new-session -d -s velk -x 80 -y 24 \
    -c "$work" "env -i PATH='$PATH' HOME='$work' TERM=screen LANG=C.UTF-8 LC_ALL=C.UTF-8 \
      ASAN_OPTIONS='${ASAN_OPTIONS:-}' LSAN_OPTIONS='${LSAN_OPTIONS:-}' \
      UBSAN_OPTIONS='${UBSAN_OPTIONS:-}' \
      PS1='sh$ ' bash --norc --noprofile -i"
  wait_for 'sh$' "the shell's prompt"
}
keep_capture() {  # keep_capture NAME: the pane as text and with its colours
  [ -n "${VELK_CAPTURES:-}" ] || return 0
  mkdir -p "$VELK_CAPTURES"
  t capture-pane -p -t velk >"$VELK_CAPTURES/$1.txt"
  t capture-pane -e -p -t velk >"$VELK_CAPTURES/$1.ansi"
}
# The background colour of a cell of row 2 (tmux writes each colour change once, so the
# colours are followed from the start of the capture): "FG BG CHAR".
cell() {
  t capture-pane -e -p -t velk | perl -e '
    use strict; use warnings;
    binmode STDIN, ":encoding(UTF-8)"; binmode STDOUT, ":encoding(UTF-8)";
    my ($want, $col) = @ARGV; my ($fg, $bg) = ("d", "d"); my $n = 0;
    while (my $line = <STDIN>) {
      ++$n; chomp $line; my $c = 1;
      while (length $line) {
        if ($line =~ s/^\e\[([0-9;]*)m//) {
          for my $p (split /;/, ($1 eq "" ? "0" : $1)) {
            if ($p == 0) { ($fg, $bg) = ("d", "d") }
            elsif ($p >= 30 && $p <= 37) { $fg = $p - 30 }
            elsif ($p >= 40 && $p <= 47) { $bg = $p - 40 }
            elsif ($p == 39) { $fg = "d" } elsif ($p == 49) { $bg = "d" }
          }
        } elsif ($line =~ s/^\e[^A-Za-z]*[A-Za-z]//) {
        } else {
          my $ch = substr($line, 0, 1, "");
          if ($n == $want && $c == $col) { print "$fg $bg $ch\n"; exit 0 }
          $c++;
        }
      }
    }' "$1" "$2"
}

# Runs velk on the quest in the pane: ENV are the environment's words for it, WRAP a program
# it runs under (luit), ARGS its options.
run_quest() {
  local env=$1 wrap=$2
  shift 2
  type_line "clear; $wrap env $env '$velk' --display=terminal $* HERO AMB; echo \"status=\$?\""
  wait_for 'こんにちは' "the quest's text"
  sleep 0.3
  # The quest waits for a key: the terminal's answer to velk's question was not taken as one.
  screen | grep -qF '[PASSWORD]' && fail "a key reached the WAIT before one was typed"
  return 0
}
# The layout holds: END in each row at its column, counted as the terminal draws.
check_layout() {
  local width=$1 what=$2 got
  got=$(screen | perl "$work/columns.pl" "$([ "$width" = wide ] && echo 2 || echo 1)")
  [ "$got" = "$expected_columns" ] ||
    fail "$what: END stands at (row column) $(paste -sd' ' <<< "$got"), not $(paste -sd' ' <<< "$expected_columns")"
}
# The picture's cells in row 2: half blocks of both colours (where the terminal has them in
# one column), or blanks on the main colour (where it draws them wide, or its set has none).
check_picture() {
  local kind=$1 what=$2 left right
  left=$(cell 2 3)
  right=$(cell 2 4)
  if [ "$kind" = halves ]; then
    { [ "$left" = "4 5 ▀" ] && [ "$right" = "1 2 ▀" ]; } ||
      fail "$what: the picture shows '$left' and '$right', not blue over magenta and red over green"
  else
    # Half blue, half magenta is blue (a tie goes to the lower colour); red over green red.
    [ "${left#* }" = "4  " ] || fail "$what: the picture's left cell shows '$left', not a blank on blue"
    [ "${right#* }" = "1  " ] || fail "$what: the picture's right cell shows '$right', not a blank on red"
    screen | sed -n 2p | grep -qF '▀' && fail "$what: half blocks in a terminal that cannot show them"
  fi
  return 0
}
# Ends the run: a key for the WAIT, the password, a key for the END.
finish_quest() {
  local what=$1
  t send-keys -t velk x
  wait_for '[PASSWORD]' "the password prompt ($what)"
  t send-keys -t velk -l 'さくら'
  wait_for '[PASSWORD]***' "the masked echo ($what)"
  t send-keys -t velk Enter
  wait_for 'THE END' "the password taken ($what)"
  t send-keys -t velk z
  wait_for 'status=0' "the end of the run ($what)"
}

utf8="LANG=C.UTF-8 LC_ALL=C.UTF-8"
for width in narrow wide; do
  start_tmux "$width"
  run_quest "$utf8" ""
  keep_capture "utf8-$width-auto"
  check_layout "$width" "C.UTF-8, a terminal that draws them $width"
  check_picture "$([ "$width" = narrow ] && echo halves || echo blanks)" "C.UTF-8, $width"
  finish_quest "C.UTF-8, $width"
  run_quest "$utf8" "" "--ambiguous-width=$width"
  check_layout "$width" "--ambiguous-width=$width"
  check_picture "$([ "$width" = narrow ] && echo halves || echo blanks)" "--ambiguous-width=$width"
  t send-keys -t velk C-c
  wait_for 'status=130' "Ctrl+C"
  echo "C.UTF-8, ambiguous $width: the layout holds, asked and told"
done

# --- Shift_JIS and EUC-JP through luit ----------------------------------------------------
japanese() {  # japanese LOCALE LUIT-ENCODING WIDTH
  local locale=$1 encoding=$2 width=$3
  start_tmux "$width"
  run_quest "LOCPATH='$work/loc' LANG=$locale LC_ALL=$locale" "luit -encoding $encoding --"
  keep_capture "$locale-$width"
  check_layout "$width" "$locale, $width"
  check_picture blanks "$locale, $width"
  finish_quest "$locale, $width"
  echo "$locale through luit, ambiguous $width: the layout holds, the password typed in it taken"
}
japanese ja_JP.EUC-JP eucJP narrow
japanese ja_JP.SJIS SJIS wide

# --- locales that cannot show Japanese ----------------------------------------------------
start_tmux narrow
for case in "C auto" "en_US.ISO-8859-1 terminal"; do
  read -r locale display <<<"$case"
  type_line 'clear; stty -g > before.txt; echo "before the run"'
  wait_for 'before the run'
  type_line "LOCPATH='$work/loc' LANG=$locale LC_ALL=$locale '$velk' --display=$display HERO AMB 2>err.txt; echo \"status=\$?\"; stty -g > after.txt; cat err.txt"
  wait_for_line 'status=[0-9]+' "the refusal in $locale"
  screen | grep -qx 'status=2' || fail "$locale: the run did not end with status 2"
  screen | grep -qx 'before the run' || fail "$locale: the screen was taken over"
  [ "$(wc -l <"$work/err.txt")" = 1 ] || fail "$locale: stderr is not one line: $(cat "$work/err.txt")"
  grep -q 'cannot show Japanese.*UTF-8, Shift_JIS or EUC-JP' "$work/err.txt" ||
    fail "$locale: stderr does not say which locale to use: $(cat "$work/err.txt")"
  cmp -s "$work/before.txt" "$work/after.txt" || fail "$locale: the terminal's modes changed"
  echo "$locale: $(cat "$work/err.txt")"
done
keep_capture "refused"

echo "PASS: the terminal display in its locales and widths"
