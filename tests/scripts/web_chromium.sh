#!/usr/bin/env bash
# The page in a real headless Chromium (web_page.py drives it through Selenium), against
# headless runs of the native program with the same keys and clock and --no-shell: the
# sample quest played to its end, its trace, the character downloaded and kept over a
# reload, the canvas at the first battle; a file that is no character, a quest that ends
# early and an empty drop; two windows on one character, the second refused while the first
# plays; a character made by the maker, with scripted keys and with key events, a name it
# refuses and an existing file it is not allowed to write over.
#
#   bash web_chromium.sh VELK_BINARY SOURCE_DIR SITE
#
# SITE is the page's folder of the build (the tests' fixture brings it up to date before
# this test). Skipped (77) only where Chromium cannot start.
set -euo pipefail
# shellcheck source=tests/scripts/lib/web.sh
source "$2/tests/scripts/lib/web.sh"
web_start "$1" "$2" "$3" index.html velk.js velk.wasm
for tool in convert iconv; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-web.XXXXXX")
trap '[ -n "${VELK_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

headless() { "$velk" --display=headless --no-shell --clock=12:00:00.00 "$@"; }
export LC_ALL=C.UTF-8  # the error lines in UTF-8, as the page shows them

# The whole sample, with its trace and the grown character.
mkdir "$work/played"
cp "$source_dir"/examples/HERO.KMB "$source_dir"/examples/SAMPLE.VLK "$work/played/"
(cd "$work/played" && headless --keys-file="$source_dir/examples/sample.keys" --trace=TRACE.TXT \
  --snapshots=shots HERO SAMPLE) || fail "the headless run of the sample failed"
# The screen of its last key wait (END's), as raw RGB: what the page's canvas keeps after it.
last_key=$(awk '$1 == "frame" && $3 == "key" { n = $2 } END { print n }' "$work/played/TRACE.TXT")
convert "$(printf '%s/played/shots/frame-%06d.png' "$work" "$last_key")" -depth 8 \
  rgb:"$work/played/last-wait.rgb"

# Up to the first battle's tactic key: the keys run out there; the last snapshot is the
# battle screen, as raw RGB.
mkdir "$work/battle"
cp "$source_dir"/examples/HERO.KMB "$source_dir"/examples/SAMPLE.VLK "$work/battle/"
keys=$(cat "$source_dir/examples/sample.keys")
printf '%s' "${keys%%Z*}" > "$work/battle/cut.keys"
status=0
(cd "$work/battle" && headless --keys-file=cut.keys --snapshots=shots HERO SAMPLE 2>/dev/null) ||
  status=$?
[ "$status" -eq 3 ] || fail "the headless run cut at the first battle ended with $status, not 3"
last=$(cd "$work/battle/shots" && printf '%s\n' * | sort | tail -1)
convert "$work/battle/shots/$last" -depth 8 rgb:"$work/battle/last.rgb"

# Up to the second battle: the first one won and saved, the keys run out at the next
# battle's first tactic.
mkdir "$work/saved"
cp "$source_dir"/examples/HERO.KMB "$source_dir"/examples/SAMPLE.VLK "$work/saved/"
first_battle=${keys#*Z}       # the keys after the first battle's first tactic
second_battle=${first_battle#*aaaaZ}
printf '%s' "${keys%"Z$second_battle"}" > "$work/saved/cut.keys"
status=0
(cd "$work/saved" && headless --keys-file=cut.keys HERO SAMPLE 2>/dev/null) || status=$?
[ "$status" -eq 3 ] || fail "the headless run cut at the second battle ended with $status, not 3"
cmp -s "$work/saved/HERO.KMB" "$source_dir/examples/HERO.KMB" &&
  fail "the headless run cut at the second battle saved nothing"

# Bad input, played headless in a copy of the folder the page will have then (the grown
# character): a character file that is no character, a quest without its END, a wrong
# password.
mkdir "$work/bad"
printf 'this is no character\r\n' > "$work/bad/NOTHING.KMB"
printf 'PRINT\r\nThe quest begins, and ends too soon.\r\nWAIT\r\n' > "$work/bad/SHORT.VLK"
printf 'a' > "$work/bad/nothing.keys"
printf 'aa' > "$work/bad/short.keys"
printf 'aいちご\r' | iconv -f UTF-8 -t CP932 > "$work/bad/password.keys"  # a wrong password
run_bad() {  # CASE CHARACTER QUEST
  local folder="$work/bad/run-$1" status=0
  mkdir "$folder"
  cp "$work/played/HERO.KMB" "$source_dir/examples/SAMPLE.VLK" "$work/bad/NOTHING.KMB" \
    "$work/bad/SHORT.VLK" "$folder/"
  local upper
  upper=${1^^}
  (cd "$folder" && headless --keys-file="$work/bad/$1.keys" --trace="$upper.TXT" "$2" "$3" \
    2> "$work/bad/$1.stderr") || status=$?
  echo "$status" > "$work/bad/$1.status"
  cp "$folder/$upper.TXT" "$work/bad/"
}
# A quest that draws on and on without a wait for a key, for the stop button.
awk 'BEGIN { for (i = 0; i < 150000; i++) printf "CLS\r\n0\r\nPCOPY\r\n"; printf "END\r\n" }' \
  > "$work/bad/LONG.VLK"
run_bad nothing NOTHING SAMPLE
run_bad short HERO SHORT
run_bad password HERO SAMPLE

# The maker, with the same keys and seed as the page will have: YUKI.KMB made with scripted
# keys (its name and techniques in Japanese, the values drawn again, a portrait cell
# changed), with its trace; then played up to the sample's first battle. An existing file
# answered N at the summary stays as it was (status 1), and a name the save would refuse is
# refused before the screens. KEYED.KMB is made with the keys the page gets as key events.
mkdir "$work/made"
printf '%s' 'ユウキ\r剣\r蹴り\rr\r\x1c\x1f3\r\r' > "$work/made/keys.txt"
printf '%s' 'ユウキ\rcut\rきり\rr\r\x1c\x1f\x1f5\r\r' > "$work/made/keyed.txt"
make_headless() {  # NAME KEYS-FILE, in $work/made: the status and standard error kept
  local status=0
  (cd "$work/made" && headless --make "$1" --seed=42 --keys="$(cat "$2")" \
    --trace="$1.TXT" 2> "$work/made/$1.stderr") || status=$?
  echo "$status" > "$work/made/$1.status"
}
made_status() { cat "$work/made/$1.status"; }
make_headless yuki "$work/made/keys.txt"
[ "$(made_status yuki)" -eq 0 ] || fail "the headless maker ended with $(made_status yuki)"
make_headless keyed "$work/made/keyed.txt"
[ "$(made_status keyed)" -eq 0 ] ||
  fail "the headless maker of KEYED.KMB ended with $(made_status keyed)"
cp "$source_dir/examples/HERO.KMB" "$work/made/HERO.KMB"
sed 's/\\r$/n/' "$work/made/keys.txt" > "$work/made/declined.txt"  # N at the summary
make_headless hero "$work/made/declined.txt"
[ "$(made_status hero)" -eq 1 ] ||
  fail "the declined overwrite ended with $(made_status hero), not 1"
cmp -s "$work/made/HERO.KMB" "$source_dir/examples/HERO.KMB" ||
  fail "the declined overwrite changed HERO.KMB"
make_headless 'a*b' "$work/made/keys.txt"
[ "$(made_status 'a*b')" -eq 2 ] || fail "the refused name ended with $(made_status 'a*b'), not 2"
[ ! -e "$work/made/A*B.KMB" ] || fail "the refused name left a file"
cp "$source_dir/examples/SAMPLE.VLK" "$work/made/"
status=0
(cd "$work/made" && headless --keys-file="$work/battle/cut.keys" --trace=PLAYED.TXT YUKI SAMPLE \
  2>/dev/null) || status=$?
[ "$status" -eq 3 ] ||
  fail "the made character's run cut at the first battle ended with $status, not 3"

"$python" "$source_dir/tests/scripts/web_page.py" "$site" "$work" "$source_dir" "$velk"
