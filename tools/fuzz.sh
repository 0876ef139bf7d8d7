#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each for a while, starting from the seed corpora of fuzz/corpus.
#   tools/fuzz.sh [SECONDS [TARGET...]]
# SECONDS per target (default 30); TARGET is read_fields, prompted_entry, number_form or game
# (default: all). Environment: FUZZ_BUILD (default build-fuzz), FUZZ_JOBS (parallel fuzzing
# processes per target, default 1). What a run finds is written under $FUZZ_BUILD/artifacts
# and the script fails; the inputs it learnt stay in $FUZZ_BUILD/corpus for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(read_fields prompted_entry number_form game)
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
seeds=$(pwd)/fuzz/corpus
jobs=${FUZZ_JOBS:-1}

mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELK_FUZZ=ON -DVELK_TESTS=OFF > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzz}" > "$build/build.log" 2>&1 ||
  { tail -50 "$build/build.log"; exit 1; }

# The largest input of each target: enough for every rule, small enough to stay fast.
declare -A max_len=([read_fields]=8192 [prompted_entry]=4096 [number_form]=1024 [game]=40000)
mkdir -p "$build/artifacts"
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/$target.log"
  start=$(date +%s)
  # With several jobs libFuzzer writes one log a job in the current folder: the build's.
  if (cd "$build" && "./${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="${max_len[$target]}" -jobs="$jobs" -workers="$jobs" -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" "$corpus" "$seeds/$target" > "$log" 2>&1); then
    runs=$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{ s += $2 } END { print s + 0 }')
    echo "fuzz $target: ${seconds}s, $runs inputs, no fault (corpus $(find "$corpus" -mindepth 1 -maxdepth 1 | wc -l) inputs)"
  else
    status=1
    echo "fuzz $target: FAULT after $(( $(date +%s) - start ))s; the report:"
    cat "$build"/fuzz-*.log >> "$log" 2>/dev/null || true
    grep -av 'the scripted keys ran out' "$log" | grep -a -A60 -m1 'ERROR\|==[0-9]*==\|velk fuzz check\|deadly signal\|timeout' || tail -60 "$log"
    find "$build/artifacts" -mindepth 1 -maxdepth 1 -printf '  input: %f\n' | sort
  fi
done
exit $status
