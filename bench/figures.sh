#!/usr/bin/env bash
# The performance figures of velk, each against a baseline measured on the same machine in
# the same run, as one table:
#   bench/figures.sh BUILD_DIR      (a Release build with -DVELK_BENCH=ON: `make bench`)
# Each timed figure is run VELK_BENCH_RUNS times (default 11, at least 11), velk and its
# baseline taking turns so that a busy moment of the machine weighs on both alike; the table
# gives the median with the least and the most of the runs, and the ratio of the medians.
# Quests are generated under /tmp, one at a time, and removed afterwards. Environment:
# VELK_BENCH_MB (size of the comment quests, default 200; the mixed quests are 5/4 of it),
# VELK_BENCH_SITE (the page's site, e.g. build/web/site: its first frame is measured too).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-bench}" && pwd)
velk=$build/velk
[ -x "$velk" ] || { echo "no velk in $build" >&2; exit 1; }
megabytes=${VELK_BENCH_MB:-200}
runs=${VELK_BENCH_RUNS:-11}
[ "$runs" -ge 11 ] || { echo "VELK_BENCH_RUNS is at least 11" >&2; exit 1; }
work=$(mktemp -d /tmp/velk-bench.XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
cp "$here/examples/HERO.KMB" .

calc() { awk "BEGIN { printf \"$1\", $2 }"; }
headless=("$velk" --display=headless --fast --mute --no-shell --clock=12:00:00.00)

# The wall time of one run of the command, in microseconds (bash's own clock: no process is
# started to read it).
micros() {
  local start=$EPOCHREALTIME end
  "$@" > /dev/null 2>&1 || true
  end=$EPOCHREALTIME
  echo $((${end/./} - ${start/./}))
}
# "median least most" of the numbers given.
spread() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'
}
# Runs the two commands (each a function or program name with its words, given as two
# strings) in turn, `runs` times each, and sets A and B to "median least most" in
# microseconds.
alternate() {
  local first=() second=() i
  for ((i = 0; i < runs; i++)); do
    # shellcheck disable=SC2086
    first+=("$(micros $1)")
    # shellcheck disable=SC2086
    second+=("$(micros $2)")
  done
  A=$(spread "${first[@]}")
  B=$(spread "${second[@]}")
}
# "median s (least to most)" of a spread in microseconds, scaled by $2 and printed in $3.
shown() {
  awk -v s="$1" -v k="$2" -v unit="$3" -v f="$4" 'BEGIN { split(s, v, " ");
    printf f " %s (" f " to " f ")", v[1] * k, unit, v[2] * k, v[3] * k }'
}
median() { echo "${1%% *}"; }
seconds() { shown "$1" 1e-6 s %.3f; }

# The peak resident memory of the command, in MB.
peak() { /usr/bin/time -f %M -o "$work/time.txt" "$@" > /dev/null 2>&1 || true; awk '{ v = $1 } END { printf "%.1f", v / 1024 }' "$work/time.txt"; }

rows=()
row() { rows+=("$(printf '| %s | %s | %s | %s | %s |' "$@")"); }

play() { "${headless[@]}" --keys=k HERO "$1"; }
check() { "$velk" --check "$1.VLK"; }
count() { wc -l "$1.VLK"; }
# A row of velk against `wc -l` counting the lines of the same quest.
against_wc() {
  local label=$1 command=$2 quest=$3 target=$4
  cat "$quest.VLK" > /dev/null  # into the page cache, for both alike
  alternate "$command $quest" "count $quest"
  row "$label" "$(seconds "$A")" "\`wc -l\`: $(seconds "$B")" \
    "$(calc %.2fx "$(median "$A") / $(median "$B")")" "$target"
}
# Lines to the size of the quests, then END.
to_size() {
  local mb=$1 block=$2 bytes
  bytes=$(stat -c %s "$block")
  for _ in $(seq $((mb * 1048576 / bytes))); do cat "$block"; done
  printf 'END\r\n'
}

# --- comment lines of four lengths -------------------------------------------------------
# Each line, its CR LF counted, is that many bytes long.
for length in 20 35 65 200; do
  awk -v n="$length" 'BEGIN { ORS = "\r\n"; pad = sprintf("%" (n - 4) "s", ""); gsub(/ /, "c", pad)
    for (i = 0; i < 1000; i++) print "; " pad }' > block.txt
  to_size "$megabytes" block.txt > COMMENTS.VLK
  against_wc "comments, $megabytes MB of $length-byte lines" play COMMENTS "<= 1.3x"
  if [ "$length" = 20 ]; then
    against_wc "  --check of them" check COMMENTS "<= 2x"
  fi
  rm COMMENTS.VLK
done

# --- the mixed quest: comment lines, PRINT lines and CG pictures ----------------------------
# One block of 100 parts, each 80 comment lines, 15 PRINT commands and one 16 x 16 picture
# with cells of side 3 (129 lines), repeated up to the size, then END; once in ASCII, once
# with the comments and texts in kanji (Shift_JIS).
mixed_mb=$((megabytes * 5 / 4))
for script in ascii kanji; do
  awk -v kanji="$([ $script = kanji ] && echo 1 || echo 0)" 'BEGIN {
    ORS = "\r\n"
    word = kanji ? "\223\203\202\315\220\303\202\251\202\276" : "The tower is quiet."
    note = kanji ? "\202\261\202\352\202\315\222\215\216\337\202\305\202\267\201\102" : "a comment line of the quest"
    for (b = 0; b < 100; b++) {
      for (i = 0; i < 80; i++) print "; " note ", passed over as no command " i
      for (i = 0; i < 15; i++) { print "PRINT"; print word " Step " b " of the long road, line " i "." }
      print "CG"; print "16"; print "3"
      for (r = 0; r < 16; r++) print "1234567012345670"
    }
  }' > block.txt
  to_size "$mixed_mb" block.txt > MIXED.VLK
  against_wc "mixed quest ($script), $mixed_mb MB, to its END" play MIXED "<= 2x"
  if [ $script = ascii ]; then
    against_wc "  --check of it" check MIXED "<= 2x"
    row "  peak memory of the run" "$(peak "${headless[@]}" --keys=k HERO MIXED) MB" \
      "\`wc -l\`: $(peak wc -l MIXED.VLK) MB" "" "under 16 MB"
  fi
  rm MIXED.VLK
done
rm block.txt

# --- a million PRINT lines ---------------------------------------------------------------
awk 'BEGIN { ORS = "\r\n"; for (i = 0; i < 1000000; i++) { print "PRINT"; print "The tower is quiet. Step " i " of the long road." } print "END" }' > PRINTS.VLK
cat PRINTS.VLK > /dev/null
alternate "play PRINTS" "count PRINTS"
prints_micros=$(median "$A")
row "1,000,000 PRINT lines (2 M lines)" "$(seconds "$A")" "\`wc -l\`: $(seconds "$B")" \
  "$(calc %.2fx "$(median "$A") / $(median "$B")")" "at least 1e6 PRINT/s: $(calc %.3g "1e12 / $prints_micros")/s"

# --- start-up to the first key wait --------------------------------------------------------
# The quest waits for a key at once and no key is given: the run ends there (status 3). A
# run of each is timed as a loop of starts, the time of one shown.
printf 'WAIT\r\nEND\r\n' > FIRST.VLK
starts=20
loop_velk() { for _ in $(seq $starts); do "${headless[@]}" HERO FIRST 2>/dev/null || true; done; }
loop_true() { for _ in $(seq $starts); do /bin/true; done; }
alternate loop_velk loop_true
per_start=$(calc %.9g "1e-3 / $starts")
row "start-up to the first key wait" "$(shown "$A" "$per_start" ms %.2f)" \
  "\`/bin/true\`: $(shown "$B" "$per_start" ms %.2f)" \
  "$(calc %.2fx "$(median "$A") / $(median "$B")")" "<= 2x"
row "  peak memory" "$(peak "${headless[@]}" HERO FIRST) MB" "\`/bin/true\`: $(peak /bin/true) MB" "" "under 16 MB"

# --- battle rounds -------------------------------------------------------------------------
# Both sides have nine million hit points and lose one a hit: the battle outlasts the keys.
# Each round takes two keys (the tactic and the key after its result). Its baseline is the
# million PRINT lines, in turn with it: the ratio is how many PRINT lines a round costs.
awk 'BEGIN { ORS = "\r\n"; print "[KAMBO Ver1.5 DATE]"; print "BENCH"; print " 9000000 ";
  print " 1 "; print " 1 "; print "PUNCH"; print "KICK"; print " 1 "; print " 1 "; print " 1 ";
  print " 0 "; print " 1 "; for (r = 0; r < 16; r++) print "1234567012345670" }' > BENCH.KMB
{ printf 'VS\r\nTWIN\r\n=\r\n0\r\nwon\r\nlost\r\n'; for _ in $(seq 16); do printf '7654321076543210\r\n'; done; } > BATTLE.VLK
rounds=20000
head -c $((2 * rounds)) /dev/zero | tr '\0' Z > battle.keys
battle() { "${headless[@]}" --keys-file=battle.keys BENCH BATTLE; }
alternate battle "play PRINTS"
row "battle rounds, pauses off ($rounds)" "$(calc %.3g "$rounds * 1e6 / $(median "$A")")/s: $(seconds "$A")" \
  "1 M PRINT lines: $(seconds "$B")" \
  "$(calc %.0f "$(median "$A") / $rounds / ($(median "$B") / 1e6)") PRINT a round" ""
rm PRINTS.VLK

# --- the window ------------------------------------------------------------------------------
# Composing a frame, from the micro-benchmark repeated as many times; its baseline is the
# time of a 60 Hz frame.
if [ -x "$build/velk_bench" ]; then
  mapfile -t compose < <("$build/velk_bench" --benchmark_filter='BM_ComposeScreen$' \
    --benchmark_repetitions="$runs" --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 == "\"BM_ComposeScreen\"" { print $3 * ($5 == "\"us\"" ? 1 : $5 == "\"ms\"" ? 1000 : 1e-3) }')
  if [ "${#compose[@]}" -gt 0 ]; then
    C=$(spread "${compose[@]}")
    row "window: compose one frame" "$(shown "$C" 1e-3 ms %.3f)" "a 60 Hz frame: 16.667 ms" \
      "$(calc %.1f%% "$(median "$C") / 1e3 / 16.667 * 100")" "well within a frame"
  fi
fi
# The CPU the window uses while it waits for a key, under Xvfb, against the X server's own.
display=""
if command -v Xvfb > /dev/null; then
  for n in $(seq 121 140); do
    { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp > xvfb.log 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if [ -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
fi
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
if [ -n "$display" ]; then
  DISPLAY=$display SDL_AUDIODRIVER=dummy "$velk" --display=window --mute HERO FIRST > window.log 2>&1 &
  window_pid=$!
  sleep 2
  if kill -0 "$window_pid" 2>/dev/null; then
    hz=$(getconf CLK_TCK)
    v0=$(cpu_ticks "$window_pid"); x0=$(cpu_ticks "$xvfb_pid"); t0=${EPOCHREALTIME/./}
    sleep 5
    v1=$(cpu_ticks "$window_pid"); x1=$(cpu_ticks "$xvfb_pid"); t1=${EPOCHREALTIME/./}
    seconds=$(calc %.3f "($t1 - $t0) / 1e6")
    row "window: CPU while waiting for a key" "$(calc %.1f%% "($v1 - $v0) / $hz / $seconds * 100")" \
      "Xvfb: $(calc %.1f%% "($x1 - $x0) / $hz / $seconds * 100")" "" "near zero"
  else
    row "window: CPU while waiting for a key" "-" "-" "" "no window: $(head -c 60 window.log)"
  fi
  kill "$window_pid" 2>/dev/null || true
  wait "$window_pid" 2>/dev/null || true
else
  row "window: CPU while waiting for a key" "-" "-" "" "no X server (Xvfb) here"
fi

# --- the page ------------------------------------------------------------------------------
# The load to the first frame, from bench/web_figures.py (first visits in a headless
# Chromium, in turn with a page that draws one canvas frame), when a site is given.
site=${VELK_BENCH_SITE:-}
if [ -n "$site" ] && [ -f "$site/velk.wasm" ]; then
  page_row=$(/usr/bin/python3 "$here/bench/web_figures.py" --load "$site" "$velk" 2>/dev/null |
    grep '^| load to the first frame' || true)
  if [ -n "$page_row" ]; then
    IFS='|' read -r _ _ page baseline ratio _ <<< "$page_row"
    trim() { local text=${1# }; echo "${text% }"; }
    row "page: load to the first frame" "$(trim "$page")" "$(trim "$baseline")" "$(trim "$ratio")" "<= 2x"
  else
    row "page: load to the first frame" "-" "-" "" "no headless Chromium here"
  fi
fi

# --- the table -------------------------------------------------------------------------------
echo
echo "velk performance figures ($(nproc) cores, $(uname -m), $(date -u +%Y-%m-%d)): medians of $runs"
echo "runs (the least to the most in brackets), velk and its baseline in turn in the same run"
echo
echo "| figure | velk | baseline (same run) | ratio | target |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
