#!/usr/bin/env bash
# The platform-neutral part of the GoogleTest suite, built for Windows beside velk.exe
# (velk_tests.exe, cmake/windows.cmake), passes under wine. What it leaves out, and why:
# - the tests of the POSIX services (processes, groups, signals, descriptors, flock, links,
#   the write faults wrapped around write()), of the POSIX terminal, of SDL's window and of
#   the page: none of them is built into velk.exe (the console display's keys and bytes
#   and the Windows window's keys are here; the terminal's Shift_JIS and EUC-JP input is
#   not, the console being UTF-8 always);
# - the tests that run the program (tests/support/program_run.h forks and execs it):
#   velk.exe itself is played by the other windows_*.sh scripts;
# - the PNG pictures (no libpng for MinGW) and the CP932 tables' check against iconv;
# - two cases of the suite below that speak of POSIX alone: a DOS line written for
#   /bin/sh (printf), and a character file removed while the run holds it (Windows keeps
#   a held file's name until its last handle closes).
#   tests/scripts/windows_unit_tests.sh VELK SOURCE_DIR VELK_EXE
set -euo pipefail
source_dir=$(realpath "$2")
velk_tests=$(dirname "$(realpath "$3")")/velk_tests.exe
[ -f "$velk_tests" ] || { echo "FAIL: $velk_tests is missing"; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velk-windows-units.XXXXXX")
# shellcheck source=tests/scripts/lib/wine.sh
source "$source_dir/tests/scripts/lib/wine.sh"
trap 'wine_stop; rm -rf "$scratch"' EXIT
wine_start "$scratch"

posix_only="InterpreterTest.ShellLinesWriteTheirOutputWhereTheCursorStood"
posix_only+=":BattleRunTest.ACharacterFileDeletedBeforeTheVictoryStopsAfterTheBells"
status=0
(cd "$scratch" && wine_run "$velk_tests" --gtest_brief=1 --gtest_filter="-$posix_only") \
  > "$scratch/run.log" 2>&1 || status=$?
if [ "$status" != 0 ]; then
  grep -E 'Failure|FAILED|Which is' "$scratch/run.log" | head -n 40
  echo "FAIL: velk_tests.exe ended with status $status under wine"
  exit 1
fi
grep -E '^\[==========\]|^\[  PASSED  \]' "$scratch/run.log"
