#!/usr/bin/env bash
# Runs the benchmarks, then `wc -l` over the same generated files, for comparison with the
# reading rates of ReadLine and ReadNumberField.
#   bench/run.sh BUILD_DIR [benchmark options...]
set -euo pipefail
build=${1:-build-bench}
shift || true
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
VELK_BENCH_DIR=$dir VELK_BENCH_KEEP=1 "$build/velk_bench" "$@"
for file in "$dir"/*; do
  [ -f "$file" ] || continue
  start=$(date +%s%N)
  wc -l < "$file" > /dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) -v bytes="$(stat -c %s "$file")" -v name="${file##*-}" \
    'BEGIN { printf "wc -l %-14s %9.1f ms %9.1f MB/s\n", name, ns / 1e6, bytes / 1048576 / (ns / 1e9) }'
done
