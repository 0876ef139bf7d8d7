#!/usr/bin/env bash
# Every shell script of the project passes shellcheck without a single finding, at every
# level (style notes included). A script is a file of the tree that git knows or would
# add (what .gitignore leaves out, such as the build folders, is not looked at) whose name
# ends in .sh or .bash or whose first line runs sh, bash, dash or ksh, so that a new script
# is checked without being named here.
#   tests/scripts/shellcheck.sh VELK SOURCE_DIR
set -euo pipefail
source_dir=$2

fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

command -v shellcheck >/dev/null || skip "shellcheck is not installed (tools/install-deps.sh installs it)"
command -v git >/dev/null || skip "git is not installed: the tree's files cannot be listed"
git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  skip "$source_dir is no git work tree: its files cannot be listed"

# The shell scripts of the tree at DIR, one a line, relative to it.
scripts_of() {
  local path first
  while IFS= read -r -d '' path; do
    [ -f "$1/$path" ] || continue  # a file deleted and not yet committed
    case "$path" in
      *.sh | *.bash) echo "$path"; continue ;;
    esac
    IFS= read -r first < "$1/$path" || true
    if [[ $first =~ ^#!.*[/\ ](ba|da|k)?sh([[:space:]]|$) ]]; then echo "$path"; fi
  done < <(git -C "$1" ls-files -z --cached --others --exclude-standard)
}

# Runs shellcheck over the scripts of DIR; false, with its findings, when any has one.
check_tree() {
  local list scripts
  list=$(scripts_of "$1")
  [ -n "$list" ] || { echo "no shell script found in $1"; return 1; }
  mapfile -t scripts <<< "$list"
  (cd "$1" && shellcheck -f gcc "${scripts[@]}")
}

# The check itself, on small trees: a finding in a script found by its name or by its
# first line fails it; a clean tree, and a finding in an ignored folder or a file of
# another language, do not.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velk-shellcheck.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
make_tree() {  # NAME: a git tree with one clean script
  mkdir -p "$scratch/$1/tools"
  git -C "$scratch/$1" init -q
  # shellcheck disable=SC2016  # the text of the script, which expands $1 itself
  printf '#!/usr/bin/env bash\necho "$1"\n' > "$scratch/$1/tools/clean.sh"
  printf '/build*/\n' > "$scratch/$1/.gitignore"
}
# shellcheck disable=SC2016  # the text of a script with $1 unquoted
unquoted='#!/bin/sh\necho $1\n'
cases=(
  # tree | path of a second file | its text | whether the tree must pass
  "by-name|tools/bad.sh|$unquoted|fail"
  "by-shebang|.ci/run|$unquoted|fail"
  "by-bash-shebang|bin/go|#!/usr/bin/env bash\nrm -rf \$1/\n|fail"
  "in-build|build-x/bad.sh|$unquoted|pass"
  "python|tools/gen|#!/usr/bin/env python3\nprint('\$1')\n|pass"
  "clean-shebang|.ci/run|#!/bin/sh\necho \"\$1\"\n|pass"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r tree path text expected <<< "$entry"
  make_tree "$tree"
  mkdir -p "$(dirname "$scratch/$tree/$path")"
  printf '%b' "$text" > "$scratch/$tree/$path"
  if check_tree "$scratch/$tree" > "$scratch/$tree.out" 2>&1; then got=pass; else got=fail; fi
  [ "$got" = "$expected" ] ||
    fail "the check gives $got for $path ($tree), not $expected: $(cat "$scratch/$tree.out")"
done

# The project's own scripts.
check_tree "$source_dir" > "$scratch/findings.txt" 2>&1 ||
  fail "shellcheck finds this in the project's scripts:
$(cat "$scratch/findings.txt")"
echo "$(scripts_of "$source_dir" | wc -l) shell scripts pass shellcheck"
