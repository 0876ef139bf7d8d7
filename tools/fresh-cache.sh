#!/usr/bin/env bash
# A build folder copied or moved along with the project (cp -a, mv) keeps the CMake cache
# of its old place, which CMake then refuses ("CMakeCache.txt directory is different").
# For each build folder whose cache was made for another build folder or another source
# folder, this removes the cache and CMakeFiles, so that the cmake after it configures the
# folder afresh; every other folder is left as it is.
#   tools/fresh-cache.sh SOURCE_DIR BUILD_DIR...
set -euo pipefail
source_dir=$(realpath -m -- "$1")
shift

# The value of one entry of a cache file, or nothing.
entry() { sed -n "s|^$1:INTERNAL=||p" "$2" | head -n 1; }

for build in "$@"; do
  cache=$build/CMakeCache.txt
  [ -f "$cache" ] || continue
  made_in=$(entry CMAKE_CACHEFILE_DIR "$cache")
  [ -n "$made_in" ] || made_in=$(sed -n 's|^# For build in directory: ||p' "$cache" | head -n 1)
  made_from=$(entry CMAKE_HOME_DIRECTORY "$cache")
  moved=false
  if [ -n "$made_in" ] && [ "$(realpath -m -- "$made_in")" != "$(realpath -m -- "$build")" ]; then
    moved=true
  fi
  if [ -n "$made_from" ] && [ "$(realpath -m -- "$made_from")" != "$source_dir" ]; then
    moved=true
  fi
  if [ "$moved" = true ]; then
    echo "$build was configured in ${made_in:-another folder} for ${made_from:-another source}: configuring it afresh"
    rm -rf -- "$cache" "$build/CMakeFiles"
  fi
done
