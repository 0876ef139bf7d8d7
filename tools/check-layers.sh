#!/usr/bin/env bash
# Checks that the includes of src/ run one way: each file includes only its own layer and
# the layers below it.
#
#   console <- data <- battle <- app      the game
#   tools   on data and console           the author and player tools
#   host/kit on console                   what every display shares
#   host/X  on console, host/kit, host/X  each display, on the console's port and the kit
#   app/main.cpp, app/web_main.cpp        the entries (native, browser): the only files that
#                                         pick a display
#   app/maker_entry.*                     what both entries do for --make: the game and the
#                                         tools, no display
#
# The one include against the order is named below: a lost battle ends through the finish
# sequence of app. Prints each include that breaks the order and fails.
#   tools/check-layers.sh [SRC_DIR]
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/.." && pwd)/src}

exception="battle/victory.cpp app/finish.h"

# The folders a file of this folder may include from.
allowed() {
  case "$1" in
    console) echo "console" ;;
    data) echo "console data" ;;
    battle) echo "console data battle" ;;
    app) echo "console data battle app" ;;
    tools) echo "console data tools" ;;
    host/kit) echo "console host/kit" ;;
    host/*) echo "console host/kit $1" ;;
    *) echo "" ;;
  esac
}

failures=0
while IFS= read -r -d '' file; do
  relative=${file#"$src"/}
  folder=$(dirname "$relative")
  if [ "$relative" = "app/main.cpp" ] || [ "$relative" = "app/web_main.cpp" ]; then
    continue  # the entry stands on every layer
  fi
  case "$relative" in
    app/maker_entry.h | app/maker_entry.cpp) layers="console data battle app tools" ;;
    *) layers=$(allowed "$folder") ;;
  esac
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
    if [ "$relative $included" = "$exception" ]; then ok=true; fi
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
