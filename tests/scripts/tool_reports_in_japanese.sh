#!/usr/bin/env bash
# The reports of --check, --show and --outline in the player's language: Japanese under
# ja_JP.UTF-8 (and under LANGUAGE=ja), English under C.UTF-8, the same Japanese in
# Shift_JIS bytes under ja_JP.SJIS; the JSON report English under every locale. The
# Japanese locales are made here with localedef.
#
#   bash tool_reports_in_japanese.sh VELK_BINARY SOURCE_DIR
#
# Skipped (77) when localedef cannot make the locales or the build has no catalogs.
set -euo pipefail
velk=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

skip() { echo "SKIP: $*"; exit 77; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }

command -v localedef >/dev/null || skip "localedef is not installed (Debian's locales)"
command -v iconv >/dev/null || skip "iconv is missing"
[ -e "$(dirname "$velk")/locale/ja/LC_MESSAGES/velk.mo" ] ||
  skip "this build has no Japanese catalog (msgfmt, Debian's gettext, was missing)"

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-tool-reports.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/loc"
localedef -i ja_JP -f UTF-8 "$work/loc/ja_JP.UTF-8" >/dev/null 2>&1 ||
  [ -e "$work/loc/ja_JP.UTF-8/LC_CTYPE" ] || skip "localedef cannot make ja_JP.UTF-8"
# glibc's SHIFT_JIS charmap is not ASCII-compatible at 0x5C and 0x7E: localedef wants -c.
localedef -c --no-warnings=ascii -i ja_JP -f SHIFT_JIS "$work/loc/ja_JP.SJIS" >/dev/null 2>&1 ||
  [ -e "$work/loc/ja_JP.SJIS/LC_CTYPE" ] || skip "localedef cannot make ja_JP.SJIS"

# velk under one locale, nothing else of the environment's language settings kept.
in_locale() {
  local locale=$1
  shift
  (cd "$work" && env -u LANGUAGE -u LC_MESSAGES -u LANG LOCPATH="$work/loc" LC_ALL="$locale" \
    "$velk" "$@")
}

# velk with LANGUAGE=ja, which comes before the locale's own language (C.UTF-8's English).
in_language_ja() {
  (cd "$work" && env -u LC_MESSAGES -u LANG LANGUAGE=ja LOCPATH="$work/loc" LC_ALL=C.UTF-8 \
    "$velk" "$@")
}

# Runs velk and compares its standard output with what is expected, byte for byte.
expect() {
  local what=$1 status=$2 expected=$3
  shift 3
  local got=0
  "$@" >"$work/out" 2>"$work/err" || got=$?
  [ "$got" = "$status" ] || fail "$what: status $got, not $status ($(cat "$work/err"))"
  if ! cmp -s "$expected" "$work/out"; then
    fail "$what: the report differs"
    diff "$expected" "$work/out" | head -20 || true
  fi
}

crlf() { printf '%s\r\n' "$@"; }
# A command in lower case (a warning) and no END (an error).
crlf "print" "PRINT" "Hello" >"$work/Q.VLK"
# The hit points with more than their number (a warning), and a character the sheet shows.
{
  crlf "[KAMBO Ver1.5 DATE]" "HERO" " 120x" " 5 " " 5 " "SWORD" "KICK"
  crlf " 25 " " 12 " " 0 " " 0 " " 1 "
  for _ in $(seq 1 16); do crlf "6666666666666666"; done
} >"$work/HERO.KMB"

cat >"$work/check.ja" <<'EOF'
Q.VLK:1: 警告: 'print' はコマンド PRINT のつもりのようですが、小文字があるためコマンドになりません。コマンドの行はキーワードそのものでなければならないため、この行はコメントとして読み飛ばされます
Q.VLK:3: エラー: クエストファイルが END なしで終わっています。実行は「ファイルの終わりに達しました(ERR=62)」で止まります
エラー 1 件、警告 1 件
EOF
cat >"$work/check.en" <<'EOF'
Q.VLK:1: warning: 'print' would be the command PRINT but is not all upper case: a command line must be exactly the keyword, so this line is passed over as a comment
Q.VLK:3: error: the scenario ends without END: the run stops with ファイルの終わりに達しました(ERR=62)
1 error, 1 warning
EOF
cat >"$work/check.json" <<'EOF'
{"file":"Q.VLK","line":1,"severity":"warning","message":"'print' would be the command PRINT but is not all upper case: a command line must be exactly the keyword, so this line is passed over as a comment"}
{"file":"Q.VLK","line":3,"severity":"error","message":"the scenario ends without END: the run stops with ファイルの終わりに達しました(ERR=62)"}
EOF
{
  cat <<'EOF'
HERO.KMB
  名前          HERO
  体力          120
  攻撃力        25
  防御力        12
  技            (Z) SWORD   (X) KICK
  経験値        0
  レベル        1
  その他の値    5, 5, 0
  顔絵
EOF
  for _ in $(seq 1 16); do echo "  6666666666666666"; done
  echo "HERO.KMB:3: 警告: 体力（28 行中の 3 行目）の行には数値のほかにも文字があります。velk は 120 を読み、'x' を読み飛ばします"
} >"$work/show.ja"
{
  cat <<'EOF'
HERO.KMB
  name          HERO
  hit points    120   (体力)
  attack        25   (攻撃力)
  defence       12   (防御力)
  techniques    (Z) SWORD   (X) KICK
  experience    0
  level         1
  extra values  5, 5, 0
  portrait
EOF
  for _ in $(seq 1 16); do echo "  6666666666666666"; done
  echo "HERO.KMB:3: warning: the line for the hit points (line 3 of 28) holds more than the number: the runner reads 120 and passes over 'x'"
} >"$work/show.en"
cat >"$work/outline.ja" <<'EOF'
  1  ... コメント 1 行
  2  PRINT   'Hello'
  3  END なしでファイルが終わっています: 実行は「ERR=62」で止まります
EOF
# A password too long for the line: cut so that the line, wide words and all, takes 80
# columns.
crlf "PASS" "$(printf 'abcdefghij%.0s' $(seq 10))" "END" >"$work/PASS.VLK"
cat >"$work/outline-cut.ja" <<'EOF'
  1  PASS    パスワード 'abcdefghijabcdefghijabcdefghijabcdefghijabcdefghija...'
  3  END
EOF

expect "--check under ja_JP.UTF-8" 1 "$work/check.ja" in_locale ja_JP.UTF-8 --check Q.VLK
expect "--check under C.UTF-8" 1 "$work/check.en" in_locale C.UTF-8 --check Q.VLK
expect "--check under LANGUAGE=ja" 1 "$work/check.ja" in_language_ja --check Q.VLK
expect "--check --format=json under ja_JP.UTF-8" 1 "$work/check.json" \
  in_locale ja_JP.UTF-8 --check --format=json Q.VLK
expect "--check --format=json under LANGUAGE=ja" 1 "$work/check.json" \
  in_language_ja --check --format=json Q.VLK
expect "--show under ja_JP.UTF-8" 0 "$work/show.ja" in_locale ja_JP.UTF-8 --show HERO.KMB
expect "--show under C.UTF-8" 0 "$work/show.en" in_locale C.UTF-8 --show HERO.KMB
expect "--outline under ja_JP.UTF-8" 1 "$work/outline.ja" in_locale ja_JP.UTF-8 --outline Q.VLK
expect "--outline of a long line under ja_JP.UTF-8" 0 "$work/outline-cut.ja" \
  in_locale ja_JP.UTF-8 --outline PASS.VLK

# Under Shift_JIS the same words in the terminal's own bytes; the JSON stays UTF-8.
for report in check show outline; do
  iconv -f UTF-8 -t SHIFT_JIS "$work/$report.ja" >"$work/$report.sjis"
done
expect "--check under ja_JP.SJIS" 1 "$work/check.sjis" in_locale ja_JP.SJIS --check Q.VLK
expect "--show under ja_JP.SJIS" 0 "$work/show.sjis" in_locale ja_JP.SJIS --show HERO.KMB
expect "--outline under ja_JP.SJIS" 1 "$work/outline.sjis" in_locale ja_JP.SJIS --outline Q.VLK
expect "--check --format=json under ja_JP.SJIS" 1 "$work/check.json" \
  in_locale ja_JP.SJIS --check --format=json Q.VLK

[ "$failed" = 0 ] || exit 1
echo "ok: the tools' reports in Japanese, English and Shift_JIS"
