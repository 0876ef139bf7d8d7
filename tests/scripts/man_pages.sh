#!/usr/bin/env bash
# The man pages, English and Japanese, render with groff without a single warning (a line
# that cannot be broken or adjusted among them), each has its EXAMPLES, and each names
# every option of the command line's table, as do the README and README.ja.md.
#   tests/scripts/man_pages.sh VELK SOURCE_DIR
set -euo pipefail
source_dir=$2
if ! command -v groff >/dev/null; then
  echo "skipped: groff is needed to render the man pages"
  exit 77
fi
cd "$source_dir"
failed=0

# The English page is plain ASCII, so that it reads in any locale, even "C"; the Japanese
# one is UTF-8, as man gives it a Japanese locale.
render() {
  local page=$1 warnings
  shift
  warnings=$(groff "$@" -ww -man "$page" 2>&1 >/dev/null || true)
  if [[ -n $warnings ]]; then
    echo "$page: groff $* warns:"
    echo "$warnings"
    failed=1
  fi
}
render docs/velk.1 -Tascii
render docs/velk.ja.1 -k -Tutf8
if LC_ALL=C grep -n '[^ -~]' docs/velk.1; then
  echo "docs/velk.1: these lines are not ASCII"
  failed=1
fi
grep -q '^\.SH EXAMPLES$' docs/velk.1 || { echo "docs/velk.1: no EXAMPLES"; failed=1; }
grep -q '^\.SH 例$' docs/velk.ja.1 || { echo "docs/velk.ja.1: no EXAMPLES (例)"; failed=1; }

# The options as the command line's table spells them: {"--name", ...
mapfile -t options < <(grep -o '^ *{"--[a-z-]*"' src/app/command_line.cpp | grep -o -- '--[a-z-]*')
if ((${#options[@]} < 20)); then
  echo "found only ${#options[@]} options in src/app/command_line.cpp"
  exit 1
fi
for option in "${options[@]}"; do
  roff=${option//-/\\-}
  for page in docs/velk.1 docs/velk.ja.1; do
    grep -qF -- "$roff" "$page" || { echo "$page: $option is not described"; failed=1; }
  done
  for page in README.md README.ja.md; do
    grep -qF -- "\`$option" "$page" || { echo "$page: $option is not described"; failed=1; }
  done
done
# Installed where man looks: man1/velk.1, and man/ja/man1/velk.1 for a Japanese locale.
build_dir=$(dirname "$1")
if [[ -f $build_dir/cmake_install.cmake ]]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/velk-man.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  DESTDIR=$scratch cmake --install "$build_dir" --prefix /usr >/dev/null
  cmp -s docs/velk.1 "$scratch/usr/share/man/man1/velk.1" || { echo "velk.1 is not installed in man1"; failed=1; }
  cmp -s docs/velk.ja.1 "$scratch/usr/share/man/ja/man1/velk.1" || { echo "velk.ja.1 is not installed as man/ja/man1/velk.1"; failed=1; }
fi
exit "$failed"
