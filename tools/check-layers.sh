#!/usr/bin/env bash
# Checks that the includes of src/ run one way: each file includes only its own layer and
# the layers below it. There is no exception.
#
#   console/services <- console/machine <- console/records <- data <- battle <- app
#        the host's       the old machine     the records       the game
#        services         the quests run on   of a run
#
#   console/services/posix, console/services/win32: each host's implementation of the
#                services' headers, on those headers alone
#   tools        on data and the console         the author and player tools
#   host/kit     on console/machine              the parts every display shares
#   host/X       on console/machine, host/kit    each display, on the machine's port
#                and host/X
#   entry/       on every layer                  the entries (native, page) and what both
#                                                do for --make: the only files that pick a
#                                                display; no layer includes them
#
# A layer stands on everything below it: a display reaches the host's services too, the
# game every room of the console. Prints each include that breaks the order and fails.
#   tools/check-layers.sh [SRC_DIR]
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/.." && pwd)/src}

console="console/services console/machine console/records"
machine="console/services console/machine"

# The folders a file of this folder may include from.
allowed() {
  case "$1" in
    console/services) echo "console/services" ;;
    # One host's implementation of the services' headers: nothing else includes it.
    console/services/posix | console/services/win32) echo "console/services $1" ;;
    console/machine) echo "$machine" ;;
    console/records) echo "$console" ;;
    data) echo "$console data" ;;
    battle) echo "$console data battle" ;;
    app) echo "$console data battle app" ;;
    tools) echo "$console data tools" ;;
    host/kit) echo "$machine host/kit" ;;
    host/*) echo "$machine host/kit $1" ;;
    *) echo "" ;;
  esac
}

failures=0
while IFS= read -r -d '' file; do
  relative=${file#"$src"/}
  folder=$(dirname "$relative")
  if [ "$folder" = entry ]; then
    continue  # the entries stand on every layer
  fi
  layers=$(allowed "$folder")
  if [ -z "$layers" ]; then
    echo "$relative: the folder $folder is no layer"
    failures=$((failures + 1))
    continue
  fi
  while IFS= read -r included; do
    target_folder=$(dirname "$included")
    ok=false
    for layer in $layers; do
      if [ "$target_folder" = "$layer" ]; then ok=true; fi
    done
    if [ "$ok" = false ]; then
      echo "$relative includes $included: $folder may include only from: $layers"
      failures=$((failures + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) against the order of the layers"
  exit 1
fi
echo "the includes of $src keep the order of the layers"
