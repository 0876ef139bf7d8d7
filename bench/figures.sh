#!/usr/bin/env bash
# The performance figures of velk, each against a baseline measured on the same machine in
# the same run, as one table:
#   bench/figures.sh BUILD_DIR      (a Release build with -DVELK_BENCH=ON: `make bench`)
# Quests are generated under /tmp and removed afterwards. Times are the best of several
# runs. Environment: VELK_BENCH_MB (size of the big quest, default 500).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-bench}" && pwd)
velk=$build/velk
[ -x "$velk" ] || { echo "no velk in $build" >&2; exit 1; }
megabytes=${VELK_BENCH_MB:-500}
work=$(mktemp -d /tmp/velk-bench.XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
cp "$here/examples/HERO.KMB" .

now() { date +%s%N; }
# The best wall time of `runs` runs of the command, in seconds.
best_of() {
  local runs=$1 best="" start end
  shift
  for _ in $(seq "$runs"); do
    start=$(now)
    "$@" > /dev/null 2>&1 || true
    end=$(now)
    if [ -z "$best" ] || [ $((end - start)) -lt "$best" ]; then best=$((end - start)); fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}
# The peak resident memory of the command, in MB.
peak_mb() {
  /usr/bin/time -f %M -o "$work/time.txt" "$@" > /dev/null 2>&1 || true
  tail -n 1 "$work/time.txt" | awk '{ printf "%.1f", $1 / 1024 }' 
}
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
headless=("$velk" --display=headless --fast --mute --no-shell --clock=12:00:00.00)

rows=()
row() { rows+=("$(printf '%-34s|%16s |%24s |%12s |%s' "$@")"); }

# --- the big quest: comment lines, PRINT lines and CG pictures ------------------------------
# One block of 100 parts, each 80 comment lines, 15 PRINT commands and one 16 x 16 picture
# with cells of side 3 (129 lines), repeated up to the size, then END.
awk 'BEGIN {
  ORS = "\r\n"
  for (b = 0; b < 100; b++) {
    for (i = 0; i < 80; i++) print "; a comment line of the quest, passed over as no command " i
    for (i = 0; i < 15; i++) { print "PRINT"; print "The tower is quiet. Step " b " of the long road, line " i "." }
    print "CG"; print "16"; print "3"
    for (r = 0; r < 16; r++) print "1234567012345670"
  }
}' > block.txt
block_bytes=$(stat -c %s block.txt)
for _ in $(seq $((megabytes * 1048576 / block_bytes))); do cat block.txt; done > BIG.VLK
printf 'END\r\n' >> BIG.VLK
rm block.txt
big_lines=$(wc -l < BIG.VLK)
cat BIG.VLK > /dev/null  # into the page cache, for both readers alike
# The two readers take turns, so that a busy moment of the machine weighs on both alike.
wc_big=9999; velk_big=9999
for _ in 1 2 3 4 5; do
  wc_big=$(awk -v a="$wc_big" -v b="$(best_of 1 wc -l BIG.VLK)" 'BEGIN { print (b < a ? b : a) }')
  velk_big=$(awk -v a="$velk_big" -v b="$(best_of 1 "${headless[@]}" --keys=k HERO BIG)" 'BEGIN { print (b < a ? b : a) }')
done
row "big quest to END ($megabytes MB)" "$(calc %.3f "$velk_big") s" "wc -l: $(calc %.3f "$wc_big") s" \
  "$(calc %.2fx "$velk_big / $wc_big")" "within 3x of wc -l"
row "  its lines per second" "$(calc %.3g "$big_lines / $velk_big")" "wc -l: $(calc %.3g "$big_lines / $wc_big")" "" \
  "$big_lines lines"
big_peak=$(peak_mb "${headless[@]}" --keys=k HERO BIG)
wc_peak=$(peak_mb wc -l BIG.VLK)
row "  peak memory" "$big_peak MB" "wc -l: $wc_peak MB" "" "under 16 MB"
rm BIG.VLK

# --- a million PRINT lines ---------------------------------------------------------------
awk 'BEGIN { ORS = "\r\n"; for (i = 0; i < 1000000; i++) { print "PRINT"; print "The tower is quiet. Step " i " of the long road." } print "END" }' > PRINTS.VLK
cat PRINTS.VLK > /dev/null
velk_prints=$(best_of 3 "${headless[@]}" --keys=k HERO PRINTS)
wc_prints=$(best_of 3 wc -l PRINTS.VLK)
print_rate=$(calc %.0f "1000000 / $velk_prints")
row "1,000,000 PRINT lines" "$(calc %.3g "$print_rate")/s" "wc -l: $(calc %.3g "2000001 / $wc_prints") lines/s" \
  "$(calc %.2fx "$velk_prints / $wc_prints")" "at least 1e6 lines/s"
rm PRINTS.VLK

# --- start-up to the first key wait --------------------------------------------------------
# The quest waits for a key at once and no key is given: the run ends there (status 3).
printf 'WAIT\r\nEND\r\n' > FIRST.VLK
startup_runs=200
loop_velk() { for _ in $(seq $startup_runs); do "${headless[@]}" HERO FIRST 2>/dev/null || true; done; }
loop_true() { for _ in $(seq $startup_runs); do /bin/true; done; }
velk_start=$(best_of 3 loop_velk)
true_start=$(best_of 3 loop_true)
row "start-up to the first key wait" "$(calc %.2f "$velk_start * 1000 / $startup_runs") ms" \
  "/bin/true: $(calc %.2f "$true_start * 1000 / $startup_runs") ms" "" "under 10 ms"
row "  peak memory" "$(peak_mb "${headless[@]}" HERO FIRST) MB" "/bin/true: $(peak_mb /bin/true) MB" "" "under 16 MB"

# --- battle rounds -------------------------------------------------------------------------
# Both sides have nine million hit points and lose one a hit: the battle outlasts the keys.
# Each round takes two keys (the tactic and the key after its result).
awk 'BEGIN { ORS = "\r\n"; print "[KAMBO Ver1.5 DATE]"; print "BENCH"; print " 9000000 ";
  print " 1 "; print " 1 "; print "PUNCH"; print "KICK"; print " 1 "; print " 1 "; print " 1 ";
  print " 0 "; print " 1 "; for (r = 0; r < 16; r++) print "1234567012345670" }' > BENCH.KMB
{ printf 'VS\r\nTWIN\r\n=\r\n0\r\nwon\r\nlost\r\n'; for _ in $(seq 16); do printf '7654321076543210\r\n'; done; } > BATTLE.VLK
rounds=100000
head -c $((2 * rounds)) /dev/zero | tr '\0' Z > battle.keys
velk_battle=$(best_of 3 "${headless[@]}" --keys-file=battle.keys BENCH BATTLE)
round_rate=$(calc %.0f "$rounds / $velk_battle")
row "battle rounds, pauses off" "$(calc %.3g "$round_rate")/s" \
  "PRINT: $(calc %.3g "$print_rate") lines/s" "$(calc %.1f "$print_rate / $round_rate") lines" \
  "a round costs as many PRINT lines"

# --- the window ------------------------------------------------------------------------------
if [ -x "$build/velk_bench" ]; then
  compose_ns=$("$build/velk_bench" --benchmark_filter='BM_ComposeScreen$' --benchmark_format=csv 2>/dev/null |
    awk -F, '/BM_ComposeScreen/ { print $3 * ($5 == "\"us\"" ? 1000 : $5 == "\"ms\"" ? 1e6 : 1) }')
  if [ -n "$compose_ns" ]; then
    row "window: compose one frame" "$(calc %.3f "$compose_ns / 1e6") ms" "60 Hz frame: 16.7 ms" \
      "$(calc %.1f%% "$compose_ns / 1e6 / 16.667 * 100")" "well within a frame"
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
    v0=$(cpu_ticks "$window_pid"); x0=$(cpu_ticks "$xvfb_pid"); t0=$(now)
    sleep 5
    v1=$(cpu_ticks "$window_pid"); x1=$(cpu_ticks "$xvfb_pid"); t1=$(now)
    seconds=$(calc %.3f "($t1 - $t0) / 1e9")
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

# --- the table -------------------------------------------------------------------------------
echo
echo "velk performance figures ($(nproc) cores, $(uname -m), $(date -u +%Y-%m-%d))"
printf '%-34s|%16s |%24s |%12s |%s\n' "figure" "velk" "baseline (same run)" "ratio" "target"
printf '%s\n' "----------------------------------+-----------------+-------------------------+-------------+------------------"
printf '%s\n' "${rows[@]}"
