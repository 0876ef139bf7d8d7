#!/usr/bin/env bash
# A project folder copied with its build folders (cp -a) configures afresh: on a tiny CMake
# project, the copy's build folder is refused by CMake as it is, and configures once
# tools/fresh-cache.sh has seen it; a build folder in its own place, or one never
# configured, is left alone; and the Makefile runs the helper before every configure of
# each of its build folders.
#   tests/scripts/moved_build.sh VELK SOURCE_DIR
set -euo pipefail
source_dir=$2
fresh="$source_dir/tools/fresh-cache.sh"

fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-moved.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A project with no language configures in a moment.
mkdir "$work/project"
printf 'cmake_minimum_required(VERSION 3.13)\nproject(tiny NONE)\n' > "$work/project/CMakeLists.txt"
(cd "$work/project" && cmake -S . -B build > /dev/null) || fail "the tiny project does not configure"

# --- a copy of the project with its build folder ---------------------------------------
cp -a "$work/project" "$work/copy"
if (cd "$work/copy" && cmake -S . -B build > "$work/refused.txt" 2>&1); then
  fail "CMake took the copied cache as it was; the case this guards against did not arise"
fi
grep -q "is different" "$work/refused.txt" || fail "CMake refused the copy for another reason: $(cat "$work/refused.txt")"

(cd "$work/copy" && bash "$fresh" . build > "$work/said.txt") || fail "the helper failed"
grep -q "configuring it afresh" "$work/said.txt" || fail "the helper did not say what it did"
{ [ ! -e "$work/copy/build/CMakeCache.txt" ] && [ ! -e "$work/copy/build/CMakeFiles" ]; } ||
  fail "the copy's cache is still there"
(cd "$work/copy" && cmake -S . -B build > "$work/configured.txt" 2>&1) ||
  fail "the copy does not configure afresh: $(cat "$work/configured.txt")"
grep -qx "CMAKE_CACHEFILE_DIR:INTERNAL=$(realpath "$work/copy/build")" "$work/copy/build/CMakeCache.txt" ||
  fail "the new cache is not the copy's own"

# --- a moved project: the old place is gone --------------------------------------------
mv "$work/copy" "$work/moved"
(cd "$work/moved" && bash "$fresh" . build > /dev/null && cmake -S . -B build > /dev/null 2>&1) ||
  fail "a moved project does not configure afresh"

# --- folders left alone: one in its own place, one never configured ---------------------
touch "$work/project/build/CMakeFiles/kept"
(cd "$work/project" && bash "$fresh" . build nothing-here > "$work/said.txt") ||
  fail "the helper failed on a folder in its own place"
[ ! -s "$work/said.txt" ] || fail "the helper spoke of a folder in its own place: $(cat "$work/said.txt")"
[ -e "$work/project/build/CMakeFiles/kept" ] || fail "a folder in its own place lost its CMakeFiles"
# Reached through a symbolic link, the folder is still in its own place.
ln -s "$work/project" "$work/link"
(cd "$work/link" && bash "$fresh" . build > /dev/null)
[ -e "$work/project/build/CMakeFiles/kept" ] || fail "a folder reached through a link was reset"

# --- the Makefile: the helper on each build folder before its configure ------------------
commands=$(make -n -C "$source_dir" play test web bench 2> /dev/null) || fail "make -n failed"
configured=$(grep -oE 'cmake -S \. -B [^ ]+' <<< "$commands" | awk '{print $5}' | sort -u)
[ -n "$configured" ] || fail "make -n shows no configure"
for folder in build build-play build-bench; do
  grep -qx -- "$folder" <<< "$configured" || fail "the Makefile no longer configures $folder"
done
# Each configure comes after a helper line that names its folder.
helped=""
while IFS= read -r line; do
  if [[ $line == *fresh-cache.sh* ]]; then helped=$line; fi
  if [[ $line =~ cmake\ -S\ \.\ -B\ ([^ ]+) ]]; then
    folder=${BASH_REMATCH[1]}
    grep -qx -- "$folder" <<< "${helped// /$'\n'}" ||
      fail "the Makefile configures $folder without the helper first"
  fi
done <<< "$commands"
echo "ok"
