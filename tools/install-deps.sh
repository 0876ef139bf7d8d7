#!/usr/bin/env bash
# Installs the Debian packages of one set that are not installed yet, through apt-get, as
# root or through sudo. Does nothing when all are there.
#   tools/install-deps.sh [play|test]
#       play: tools/packages-play.txt, what building and playing velk need (make play);
#       test (the default): those and tools/packages-test.txt, what the tests, the
#       benchmarks, fuzzing and CI need as well (make test)
#   tools/install-deps.sh --list [play|test]
#       prints the packages of the set, one a line, installed or not, and installs nothing
# With VELK_DEPS_DRY_RUN=1 (or --dry-run) it says which packages it would install and
# installs nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  echo "usage: tools/install-deps.sh [--list | --dry-run] [play | test]" >&2
  exit 2
}

list=0
dry_run=${VELK_DEPS_DRY_RUN:-0}
[ "$dry_run" = 0 ] || [ "$dry_run" = 1 ] || { echo "VELK_DEPS_DRY_RUN must be 0 or 1" >&2; exit 2; }
set_name=""
for word in "$@"; do
  case "$word" in
    --list) list=1 ;;
    -n|--dry-run) dry_run=1 ;;
    play|test) [ -z "$set_name" ] || usage; set_name=$word ;;
    *) usage ;;
  esac
done
set_name=${set_name:-test}

lists=("$here/packages-play.txt")
[ "$set_name" = test ] && lists+=("$here/packages-test.txt")
# One package a line; a "#" starts a comment. A line with more than one word is refused
# rather than half read.
packages_text=$(awk '
  { sub(/#.*/, "") }
  NF > 1 { printf "%s:%d: one package a line\n", FILENAME, FNR > "/dev/stderr"; bad = 1 }
  NF == 1 && !seen[$1]++ { print $1 }
  END { exit bad }' "${lists[@]}")
packages=()
if [ -n "$packages_text" ]; then mapfile -t packages <<< "$packages_text"; fi

if [ "$list" = 1 ]; then
  [ ${#packages[@]} -eq 0 ] || printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  [ "$dry_run" = 1 ] && echo "the $set_name set is installed: nothing to install"
  exit 0
fi
if [ "$dry_run" = 1 ]; then
  echo "would install (the $set_name set): ${missing[*]}"
  exit 0
fi
echo "installing (the $set_name set): ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null ||
    { echo "install-deps: run this as root, or install sudo, to install them" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq || $sudo apt-get update
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
