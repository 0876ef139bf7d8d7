#!/usr/bin/env bash
# A scenario command added to the command table alone does not build: a copy of the
# sources with one more command in src/data/scenario_commands.h (its enum value and its
# row) still holds together, but the interpreter and the checker, compiled with the
# build's own flags, fail on the switches that lack its case. The unchanged copy compiles,
# so the failure is the command's. A row without its operand shape, and an operand kind
# without its form, do not build either.
#   tests/scripts/command_table_build.sh VELK SOURCE_DIR
set -euo pipefail
source_dir=$2
build_dir=$(dirname "$1")
commands="$build_dir/compile_commands.json"

fail() { echo "FAIL: $*"; exit 1; }

[ -f "$commands" ] || fail "$commands is missing: the build exports its compile commands"

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-commands.XXXXXX")
trap 'rm -rf "$work"' EXIT
copy="$work/copy"
mkdir "$copy"
cp -R "$source_dir/src" "$copy/src"
table="$copy/src/data/scenario_commands.h"
pristine="$work/scenario_commands.h"
cp "$table" "$pristine"

# The build's command line for a source file, compiling the copy's file instead and only
# as far as the diagnostics (-fsyntax-only), with every warning an error.
flags_for() {
  python3 - "$commands" "$1" "$copy" <<'EOF'
import json, shlex, sys
commands, wanted, copy = sys.argv[1:]
for entry in json.load(open(commands)):
    if not entry["file"].endswith("/" + wanted):
        continue
    root = entry["file"][: -len(wanted)]
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out, skip = [], False
    for arg in args[1:]:
        if skip:
            skip = False
        elif arg in ("-o", "-c"):
            skip = True
        elif arg == entry["file"]:
            pass
        else:
            out.append(arg.replace(root + "src", copy + "/src"))
    print(shlex.join([args[0], "-fsyntax-only", "-Werror"] + out))
    break
else:
    sys.exit(wanted + " is not among the compile commands")
EOF
}
interpreter_flags=$(flags_for src/app/interpreter.cpp)
checker_flags=$(flags_for src/tools/check.cpp)

# compile FLAGS FILE OUTPUT: the compiler's status, its messages in OUTPUT (in plain
# quotes, whatever the locale).
compile() {
  local status=0
  (cd "$build_dir" && eval "LC_ALL=C $1 \"$copy/$2\"") > "$3" 2>&1 || status=$?
  return "$status"
}
compile_header() {
  printf '#include "data/scenario_commands.h"\n' > "$copy/src/data/header_alone.cpp"
  compile "$checker_flags" src/data/header_alone.cpp "$1"
}

# edit PYTHON: runs the replacement on the copy's table, from the pristine one.
edit() {
  python3 - "$pristine" "$table" "$1" <<'EOF'
import sys
pristine, table, change = sys.argv[1:]
text = open(pristine).read()
def insert_after(text, anchor, line):
    at = text.index(anchor) + len(anchor)
    return text[:at] + line + "\n" + text[at:]
enum = "enum class Command : uint8_t {\n"
rows = "kCommands = {{\n"
if change in ("command", "row without shape", "enum value alone"):
    text = insert_after(text, enum, "  kMadeUp,")
if change == "command":
    text = insert_after(text, rows, '    {Command::kMadeUp, "MADEUP", "MADEUP", operands::kNone},')
if change == "row without shape":
    text = insert_after(text, rows, '    {Command::kMadeUp, "MADEUP", "MADEUP"},')
if change == "operand kind":
    text = insert_after(text, "enum class OperandKind : uint8_t {\n", "  kMadeUpLine,")
open(table, "w").write(text)
EOF
}

# compile_both OUTPUT_PREFIX: the interpreter and the checker side by side; their statuses
# in interpreter_status and checker_status, their messages in PREFIX.interpreter.txt and
# PREFIX.checker.txt.
compile_both() {
  compile "$interpreter_flags" src/app/interpreter.cpp "$1.interpreter.txt" &
  local interpreter_pid=$!
  compile "$checker_flags" src/tools/check.cpp "$1.checker.txt" &
  local checker_pid=$!
  interpreter_status=0
  wait "$interpreter_pid" || interpreter_status=$?
  checker_status=0
  wait "$checker_pid" || checker_status=$?
}

# --- the unchanged copy compiles ---------------------------------------------------------
compile_header "$work/header.txt" || fail "the table alone does not compile: $(cat "$work/header.txt")"
compile_both "$work/unchanged"
[ "$interpreter_status" -eq 0 ] ||
  fail "the copy's interpreter does not compile: $(cat "$work/unchanged.interpreter.txt")"
[ "$checker_status" -eq 0 ] ||
  fail "the copy's checker does not compile: $(cat "$work/unchanged.checker.txt")"

# --- a command in the table alone ----------------------------------------------------------
edit command
compile_header "$work/header.txt" ||
  fail "the table with the made-up command does not hold together: $(cat "$work/header.txt")"
compile_both "$work/made-up"
missing="enumeration value 'kMadeUp' not handled in switch"
for part in interpreter checker; do
  status_name="${part}_status"
  messages="$work/made-up.$part.txt"
  [ "${!status_name}" -ne 0 ] || fail "the $part compiles with a command it has no case for"
  grep -q "$missing" "$messages" || fail "the $part fails for another reason: $(cat "$messages")"
  others=$(grep ": error:" "$messages" | grep -cv "$missing" || true)
  [ "$others" -eq 0 ] || fail "the $part fails with more than the missing case: $(cat "$messages")"
  echo "$part: $(grep -m1 "$missing" "$messages")"
done

# --- a row without its operand shape, an enum value without its row ------------------------
edit "row without shape"
row_line=$(grep -n '{Command::kMadeUp, "MADEUP", "MADEUP"}' "$table" | cut -d: -f1)
if compile_header "$work/header.txt"; then fail "a row without its operand shape compiles"; fi
# The compiler names the row by its line or quotes it.
grep -q -e "scenario_commands.h:$row_line:.*error" -e '{velk::Command::kMadeUp, "MADEUP", "MADEUP"}' \
  "$work/header.txt" || fail "a row without its operand shape fails for another reason: $(cat "$work/header.txt")"

edit "enum value alone"
if compile_header "$work/header.txt"; then fail "a command without its row compiles"; fi

# --- an operand kind without its form ------------------------------------------------------
edit "operand kind"
if compile_header "$work/header.txt"; then fail "an operand kind without its form compiles"; fi
grep -q "enumeration value 'kMadeUpLine' not handled in switch" "$work/header.txt" ||
  fail "an operand kind without its form fails for another reason: $(cat "$work/header.txt")"

echo "PASS"
