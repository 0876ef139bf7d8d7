#!/usr/bin/env bash
# velk's own words in the player's language, as a player sees them on the command line:
# --help, an unknown option and a bad value, the stderr lines of an error stop (the stop's
# line itself and the hint after it), a record that cannot be written. In English under
# C.UTF-8 and C (and LANGUAGE=ja under C, which GNU gettext leaves English); in Japanese
# under ja_JP.UTF-8 through LANG, LC_ALL or LC_MESSAGES, and through LANGUAGE=ja under
# C.UTF-8; in Shift_JIS bytes under ja_JP.SJIS (and EUC-JP ones under ja_JP.EUC-JP), the
# same words as under ja_JP.UTF-8. The
# error stop's own line (velk: QUEST.VLK:LINE: the game's message) is the same in every
# language.
#
#   bash messages_in_japanese.sh VELK_BINARY SOURCE_DIR
#
# The ja_JP locales are made here with localedef (skipped, 77, where it cannot).
set -euo pipefail
velk=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

for tool in localedef iconv; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -d "$(dirname "$velk")/locale/ja" ] || skip "this build has no Japanese catalog (msgfmt missing)"

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-messages.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/loc" "$work/play"
localedef -i ja_JP -f UTF-8 "$work/loc/ja_JP.UTF-8" >/dev/null 2>&1 ||
  skip "localedef cannot make ja_JP.UTF-8 (the locales package has its sources)"
# glibc's SHIFT_JIS charmap is not ASCII-compatible at 0x5C and 0x7E: localedef wants -c.
localedef -c --no-warnings=ascii -i ja_JP -f SHIFT_JIS "$work/loc/ja_JP.SJIS" >/dev/null 2>&1 ||
  [ -e "$work/loc/ja_JP.SJIS/LC_CTYPE" ] || skip "localedef cannot make ja_JP.SJIS"
localedef -i ja_JP -f EUC-JP "$work/loc/ja_JP.EUC-JP" >/dev/null 2>&1 ||
  skip "localedef cannot make ja_JP.EUC-JP"

# The character and the quest: COLOR 33 on the quest's line 4 stops the run (ERR=5).
crlf() { printf '%s\r\n' "$@"; }
{
  crlf "[KAMBO Ver1.5 DATE]" "HERO" " 120 " " 5 " " 5 " "SWORD" "KICK"
  crlf " 25 " " 12 " " 0 " " 0 " " 1 "
  for _ in $(seq 1 16); do crlf "6666666666666666"; done
} >"$work/play/HERO.KMB"
crlf "PRINT" "hello" "COLOR" "33" "END" >"$work/play/COLOUR.VLK"

# velk with nothing of the caller's environment but PATH, the sanitizers' settings and the
# locales made here:
#   run NAME 'LANG=... [LANGUAGE=...]' ARGUMENT...   (its stdout, stderr and status in
#   $work/NAME.out, .err, .status)
run() {
  local name=$1 environment=$2
  shift 2
  local status=0
  # shellcheck disable=SC2086 # the environment's words are meant to be split
  # The sanitizers' settings pass too: a sanitizer build reads its suppressions there.
  (cd "$work/play" && env -i PATH="$PATH" LOCPATH="$work/loc" \
    ${ASAN_OPTIONS:+"ASAN_OPTIONS=$ASAN_OPTIONS"} ${LSAN_OPTIONS:+"LSAN_OPTIONS=$LSAN_OPTIONS"} \
    ${UBSAN_OPTIONS:+"UBSAN_OPTIONS=$UBSAN_OPTIONS"} $environment "$velk" "$@") \
    >"$work/$name.out" 2>"$work/$name.err" || status=$?
  echo "$status" >"$work/$name.status"
}
expect_status() { [ "$(cat "$work/$1.status")" = "$2" ] || fail "$1: status $(cat "$work/$1.status"), not $2"; }
expect_errors() {
  printf '%s\n' "${@:2}" >"$work/$1.wanted"
  cmp -s "$work/$1.err" "$work/$1.wanted" ||
    fail "$1: stderr is not as wanted$(printf '\n--- got:\n'; cat "$work/$1.err"; printf -- '--- wanted:\n'; cat "$work/$1.wanted")"
}
# The Shift_JIS (or EUC-JP) run says in its own bytes exactly what the UTF-8 run says.
expect_bytes_of() {
  local charset=$1 run=$2 utf8=$3 stream
  for stream in out err; do
    iconv -f UTF-8 -t "$charset" "$work/$utf8.$stream" >"$work/$utf8.$stream.$charset" ||
      fail "$utf8.$stream has a character with no $charset form"
    cmp -s "$work/$run.$stream" "$work/$utf8.$stream.$charset" ||
      fail "$run: std$stream is not the $charset bytes of $utf8's$(printf '\n'; od -c "$work/$run.$stream" | head -5)"
  done
}
expect_sjis_of() { expect_bytes_of CP932 "$@"; }

english=("LANG=C.UTF-8" "LC_ALL=C" "LANGUAGE=ja LC_ALL=C")
japanese=("LANG=ja_JP.UTF-8" "LC_ALL=ja_JP.UTF-8" "LANG=C.UTF-8 LC_MESSAGES=ja_JP.UTF-8"
  "LANGUAGE=ja LANG=C.UTF-8")

# --- --help ------------------------------------------------------------------------------
for i in "${!english[@]}"; do run "help-en$i" "${english[$i]}" --help; done
for i in "${!japanese[@]}"; do run "help-ja$i" "${japanese[$i]}" --help; done
run help-sjis "LANG=ja_JP.SJIS" --help
run help-euc "LANG=ja_JP.EUC-JP" --help
for i in "${!english[@]}"; do
  expect_status "help-en$i" 0
  cmp -s "$work/help-en0.out" "$work/help-en$i.out" || fail "--help under ${english[$i]} differs from C.UTF-8's"
done
head -1 "$work/help-en0.out" | grep -qx 'usage: velk \[OPTION...\] \[CHARACTER \[QUEST\]\]' ||
  fail "the English --help starts: $(head -1 "$work/help-en0.out")"
for heading in "Playing:" "Records of a play:" "Displays:" "Tools for quest authors:" \
  "Making a character:" "Keys in the window:" "Keys in the terminal:" "Examples:"; do
  grep -qx "$heading" "$work/help-en0.out" || fail "the English --help has no heading '$heading'"
done
for i in "${!japanese[@]}"; do
  expect_status "help-ja$i" 0
  cmp -s "$work/help-ja0.out" "$work/help-ja$i.out" ||
    fail "--help under ${japanese[$i]} differs from ja_JP.UTF-8's"
done
head -1 "$work/help-ja0.out" | grep -qx '使い方: velk \[OPTION...\] \[CHARACTER \[QUEST\]\]' ||
  fail "the Japanese --help starts: $(head -1 "$work/help-ja0.out")"
for heading in "プレイ:" "記録とリプレイ:" "画面:" "クエスト作者向けのツール:" "キャラクター作成:" \
  "ウィンドウのキー:" "端末のキー:" "例:"; do
  grep -qx "$heading" "$work/help-ja0.out" || fail "the Japanese --help has no heading '$heading'"
done
# The same options and keys in both, each row with its words in Japanese.
rows() { grep -E '^  (-|F[0-9]|Ctrl|velk )' "$1" | sed -E 's/^  ([^ ]+).*/\1/'; }
rows_help() { grep -E '^  (-|F[0-9]|Ctrl|velk )' "$1" | sed -E 's/^  ([^ ]| [^ ])+  +//'; }
diff <(rows "$work/help-en0.out") <(rows "$work/help-ja0.out") >/dev/null ||
  fail "the Japanese --help lists other options or keys than the English one"
# A row's words follow its left column (which may hold single blanks) after two or more.
untranslated=$(rows_help "$work/help-ja0.out" | LC_ALL=C grep -v $'[\x80-\xff]' || true)
[ -z "$untranslated" ] || fail "rows of the Japanese --help in English: $untranslated"
grep -q 'F2 .*かな入力モード' "$work/help-ja0.out" || fail "the Japanese --help does not say F2's kana mode"
expect_status help-sjis 0
expect_sjis_of help-sjis help-ja0
expect_status help-euc 0
expect_bytes_of EUC-JP help-euc help-ja0

# --- a bad command line ------------------------------------------------------------------
for i in "${!english[@]}"; do run "bogus-en$i" "${english[$i]}" --bogus; done
for i in "${!japanese[@]}"; do run "bogus-ja$i" "${japanese[$i]}" --bogus; done
run bogus-sjis "LANG=ja_JP.SJIS" --bogus
run bogus-euc "LANG=ja_JP.EUC-JP" --bogus
for i in "${!english[@]}"; do
  expect_status "bogus-en$i" 2
  expect_errors "bogus-en$i" "velk: unknown option '--bogus'; try 'velk --help'"
done
for i in "${!japanese[@]}"; do
  expect_status "bogus-ja$i" 2
  expect_errors "bogus-ja$i" "velk: '--bogus' というオプションはありません。'velk --help' で使い方を表示できます"
done
expect_status bogus-sjis 2
expect_sjis_of bogus-sjis bogus-ja0
expect_bytes_of EUC-JP bogus-euc bogus-ja0
# Which variable chooses: LC_ALL over LC_MESSAGES (LC_CTYPE for the character set) over
# LANG, an empty one passed over; LANGUAGE only under a locale other than C and POSIX.
# LOCPATH= takes the system's C.UTF-8 instead of the one made here.
choosing_english=("LC_ALL=C LANG=ja_JP.UTF-8" "LC_MESSAGES=C LANG=ja_JP.UTF-8"
  "LANGUAGE=ja LC_MESSAGES=POSIX LANG=C.UTF-8" "LANGUAGE=ja" "LANGUAGE=ja LC_ALL= LANG=C"
  "LOCPATH= LANG=C.UTF-8" "LANGUAGE=ja LC_MESSAGES=C.UTF-8 LC_ALL=C")
choosing_japanese=("LC_ALL= LANG=ja_JP.UTF-8" "LC_MESSAGES= LANG=ja_JP.UTF-8"
  "LANGUAGE=ja LC_MESSAGES=C.UTF-8 LANG=ja_JP.UTF-8" "LOCPATH= LANGUAGE=ja LANG=C.UTF-8"
  "LOCPATH= LANGUAGE=ja LANG=C.utf8" "LOCPATH= LANGUAGE=ja LC_CTYPE=C.UTF-8 LC_MESSAGES=C.utf8")
choosing_sjis=("LANGUAGE=ja LC_CTYPE=ja_JP.SJIS LANG=C.UTF-8" "LANGUAGE=ja LANG=C.UTF-8 LC_ALL=ja_JP.SJIS"
  "LC_MESSAGES=ja_JP.UTF-8 LC_CTYPE= LANG=ja_JP.SJIS")
for i in "${!choosing_english[@]}"; do
  run "choose-en$i" "${choosing_english[$i]}" --bogus
  expect_errors "choose-en$i" "velk: unknown option '--bogus'; try 'velk --help'"
done
for i in "${!choosing_japanese[@]}"; do
  run "choose-ja$i" "${choosing_japanese[$i]}" --bogus
  cmp -s "$work/choose-ja$i.err" "$work/bogus-ja0.err" ||
    fail "--bogus under ${choosing_japanese[$i]}: $(cat "$work/choose-ja$i.err")"
done
for i in "${!choosing_sjis[@]}"; do
  run "choose-sjis$i" "${choosing_sjis[$i]}" --bogus
  expect_sjis_of "choose-sjis$i" bogus-ja0
done
# Japanese words in the C locale's ASCII: every other character is "?".
run choose-ascii "LANGUAGE=ja LC_MESSAGES=ja_JP.UTF-8 LC_CTYPE=C" --bogus
if ! grep -q "^velk: '--bogus' ?" "$work/choose-ascii.err" ||
  LC_ALL=C grep -q $'[\x80-\xff]' "$work/choose-ascii.err"; then
  fail "--bogus under LC_CTYPE=C: $(od -c "$work/choose-ascii.err" | head -3)"
fi
run scale-en "LANG=C.UTF-8" --scale=99 HERO COLOUR
run scale-ja "LANG=ja_JP.UTF-8" --scale=99 HERO COLOUR
expect_status scale-ja 2
expect_errors scale-en "velk: bad --scale '99' (1 to 16); try 'velk --help'"
expect_errors scale-ja "velk: --scale の値 '99' が正しくありません（1 から 16）。'velk --help' で使い方を表示できます"

# --- an error stop -----------------------------------------------------------------------
# Its own line is the game's message after the place, in every language; the hint after it,
# when the name typed at the prompt had the extension already, is velk's own.
for locale in en:LANG=C.UTF-8 ja:LANG=ja_JP.UTF-8 sjis:LANG=ja_JP.SJIS; do
  run "stop-${locale%%:*}" "${locale#*:}" --display=headless '--keys=\r\r' HERO COLOUR
  run "hint-${locale%%:*}" "${locale#*:}" --display=headless '--keys=COLOUR.VLK\r\r' HERO
done
for name in stop-en stop-ja stop-sjis; do expect_status $name 5; done
for name in hint-en hint-ja hint-sjis; do expect_status $name 53; done
expect_errors stop-en "velk: COLOUR.VLK:4: 引数が許される範囲ではありません(ERR=5)"
expect_errors stop-ja "velk: COLOUR.VLK:4: 引数が許される範囲ではありません(ERR=5)"
expect_sjis_of stop-sjis stop-ja
expect_errors hint-en "velk: COLOUR.VLK.VLK: ファイルが見つかりません(ERR=53)" \
  "velk: hint: the prompt adds .VLK to the name typed: COLOUR.VLK.VLK is not there, but COLOUR.VLK is (type COLOUR)"
expect_errors hint-ja "velk: COLOUR.VLK.VLK: ファイルが見つかりません(ERR=53)" \
  "velk: ヒント: 入力した名前には .VLK が付けられます。COLOUR.VLK.VLK はありませんが、COLOUR.VLK はあります（COLOUR と入力してください）"
expect_sjis_of hint-sjis hint-ja

# --- a record that cannot be written -----------------------------------------------------
# The reason comes from the C library, in Japanese where its catalog is installed: in no
# language is it "?" for want of the character set.
run trace-en "LANG=C.UTF-8" --display=headless --trace=missing/trace.txt HERO COLOUR
run trace-ja "LANG=ja_JP.UTF-8" --display=headless --trace=missing/trace.txt HERO COLOUR
run trace-sjis "LANG=ja_JP.SJIS" --display=headless --trace=missing/trace.txt HERO COLOUR
for name in trace-en trace-ja trace-sjis; do expect_status $name 4; done
expect_errors trace-en "velk: cannot write the trace missing/trace.txt: No such file or directory"
grep -qx 'velk: トレース missing/trace.txt を書き込めません: [^?]*' "$work/trace-ja.err" ||
  fail "trace-ja: $(cat "$work/trace-ja.err")"
expect_sjis_of trace-sjis trace-ja

echo "PASS: velk's messages in English, in Japanese, in Shift_JIS and in EUC-JP"
