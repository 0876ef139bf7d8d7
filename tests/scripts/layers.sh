#!/usr/bin/env bash
# The layer check passes on the source tree, and fails on a tree where a file includes a
# layer above its own (a room of the console a room above it, a display another display or
# the records, a layer an entry, a file outside every layer), naming each such include.
#   tests/scripts/layers.sh VELK SOURCE_DIR
set -euo pipefail
source_dir=$2
check="$source_dir/tools/check-layers.sh"

bash "$check" "$source_dir/src"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velk-layers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Each case: the file, the include, and whether the check must take it.
cases=(
  "console/services/a.h console/services/b.h pass"
  "console/machine/a.cpp console/services/a.h pass"
  "console/records/a.cpp console/machine/console.h pass"
  "console/records/a.cpp console/services/clock.h pass"
  "console/services/a.cpp console/machine/text_screen.h fail"
  "console/services/win32/a.cpp console/services/host_files.h pass"
  "console/services/posix/a.cpp console/services/posix/b.h pass"
  "console/services/win32/a.cpp console/services/posix/b.h fail"
  "console/services/posix/a.cpp console/machine/console.h fail"
  "console/machine/a.cpp console/services/win32/a.h fail"
  "console/services/a.cpp console/records/play_record.h fail"
  "console/machine/a.cpp console/records/transcript.h fail"
  "console/a.cpp console/machine/console.h fail"
  "data/a.cpp console/records/a.h pass"
  "app/a.cpp battle/a.h pass"
  "entry/main.cpp host/window/w.h pass"
  "app/main.cpp host/window/w.h fail"
  "battle/victory.cpp console/machine/finish.h pass"
  "battle/victory.cpp app/finish.h fail"
  "tools/a.cpp data/a.h pass"
  "host/terminal/t.cpp console/machine/display.h pass"
  "host/terminal/t.cpp host/kit/k.h pass"
  "host/kit/k.cpp console/machine/display.h pass"
  "host/kit/k.cpp host/window/w.h fail"
  "host/window/w.cpp console/records/frames.h fail"
  "console/machine/a.cpp data/game.h fail"
  "data/a.cpp app/run.h fail"
  "battle/rounds.cpp app/interpreter.h fail"
  "tools/a.cpp app/interpreter.h fail"
  "tools/a.cpp battle/random.h fail"
  "host/terminal/t.cpp host/window/w.h fail"
  "host/headless/h.cpp data/game.h fail"
  "app/run.cpp host/headless/h.h fail"
  "console/services/a.cpp tools/check.h fail"
  "entry/maker_entry.cpp tools/make_character.h pass"
  "entry/maker_entry.h app/command_line.h pass"
  "entry/web_main.cpp host/browser/b.h pass"
  "app/run.cpp tools/make_character.h fail"
  "app/run.cpp entry/maker_entry.h fail"
  "tools/a.cpp entry/maker_entry.h fail"
)
failed=0
for entry in "${cases[@]}"; do
  read -r file include expected <<< "$entry"
  rm -rf "$scratch/src"
  mkdir -p "$scratch/src/$(dirname "$file")"
  printf '#include <string>\n#include "%s"  // planted\n' "$include" > "$scratch/src/$file"
  if output=$(bash "$check" "$scratch/src" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $file including $include: expected $expected, got $got"
    echo "$output"
    failed=1
  elif [ "$got" = fail ] &&
    ! grep -q -e "^$file includes $include" -e "^$file: the folder .* is no layer" <<< "$output"; then
    echo "FAIL: the report does not name $file including $include:"
    echo "$output"
    failed=1
  fi
done
exit "$failed"
