#!/usr/bin/env bash
# The two package sets of tools/install-deps.sh: `play` (make play) holds what the build
# of velk needs and no package that only the tests, benchmarks, fuzzing or CI need; `test`
# (make test) holds the play set and the rest; each set installs exactly its missing
# packages (through stand-ins for dpkg-query, apt-get and sudo, so that nothing is
# installed), a dry run installs nothing, and every package is one Debian 12 ships.
#   tests/scripts/deps_sets.sh VELK SOURCE_DIR
# Skipped (77) after the other checks when this is no Debian 12 with apt-cache, where the
# last check cannot be made.
set -euo pipefail
source_dir=$2
deps="$source_dir/tools/install-deps.sh"

fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT

sorted() { printf '%s\n' "$@" | sed '/^$/d' | sort -u; }

# --- the sets as --list prints them --------------------------------------------------
play=$(bash "$deps" --list play) || fail "--list play ended with status $?"
test_set=$(bash "$deps" --list test) || fail "--list test ended with status $?"
[ "$(bash "$deps" --list)" = "$test_set" ] || fail "the default set is not the test set"
for pkg in $play $test_set; do
  [[ $pkg =~ ^[a-z0-9][a-z0-9+.-]+$ ]] || fail "'$pkg' is no Debian package name"
done

# What building velk needs (CMakeLists.txt and cmake/*.cmake): a compiler and make, CMake,
# libpng (REQUIRED), FreeType and the Shinonome fonts (the screen font, required), SDL2
# (the window).
for needed in build-essential cmake pkg-config libpng-dev libfreetype-dev xfonts-shinonome \
    libsdl2-dev; do
  grep -qx -- "$needed" <<< "$play" || fail "the play set lacks $needed, which the build needs"
done
# What only the tests, benchmarks, fuzzing and CI need.
test_tools='^(googletest|libgtest-dev|libgmock-dev|libbenchmark-dev|xvfb|xdotool|imagemagick|x11-apps|tmux|time|clang(-[0-9]+)?|libclang-rt(-[0-9]+)?-dev|llvm(-[0-9]+)?|valgrind|gdb|lcov|gcovr)$'
if offending=$(grep -E -- "$test_tools" <<< "$play"); then
  fail "the play set holds what only the tests need: $(paste -sd' ' <<< "$offending")"
fi
for pkg in $play; do
  grep -qx -- "$pkg" <<< "$test_set" || fail "the test set lacks $pkg of the play set"
done
for pkg in googletest libgtest-dev libgmock-dev xvfb xdotool tmux clang; do
  grep -qx -- "$pkg" <<< "$test_set" || fail "the test set lacks $pkg"
done

# --- installing, with stand-ins that record what would be run ------------------------
# dpkg-query says installed for each package named in $work/installed; apt-get and sudo
# write their words to $work/calls; id says the user of $work/uid.
mkdir -p "$work/bin"
cat > "$work/bin/dpkg-query" <<EOF
#!/usr/bin/env bash
pkg=\${!#}
grep -qx -- "\$pkg" "$work/installed" || exit 1
printf 'install ok installed'
EOF
cat > "$work/bin/apt-get" <<EOF
#!/usr/bin/env bash
echo "apt-get \$*" >> "$work/calls"
EOF
cat > "$work/bin/sudo" <<EOF
#!/usr/bin/env bash
echo "sudo" >> "$work/calls"
exec "\$@"
EOF
cat > "$work/bin/id" <<EOF
#!/usr/bin/env bash
cat "$work/uid"
EOF
chmod +x "$work/bin/"*

# The packages the last apt-get install was given, one a line, sorted.
installed_by_calls() {
  grep '^apt-get install ' "$work/calls" 2>/dev/null | tail -n 1 | tr ' ' '\n' |
    sed -e '1,2d' -e '/^-/d' | sort -u || true
}

rest=$(comm -13 <(sorted "$play") <(sorted "$test_set"))
cases=(
  # arguments | dry run | installed already | uid | packages expected in apt-get install
  "play|0|none|0|play"
  "test|0|none|0|test"
  "|0|none|0|test"
  "test|0|play|0|rest"
  "play|0|test|0|nothing"
  "test|0|test|0|nothing"
  "play|1|none|0|nothing"
  "--dry-run test|0|none|0|nothing"
  "play|0|none|1000|play"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r arguments dry already uid expected <<< "$entry"
  case "$already" in
    none) : > "$work/installed" ;;
    play) sorted "$play" > "$work/installed" ;;
    test) sorted "$test_set" > "$work/installed" ;;
  esac
  echo "$uid" > "$work/uid"
  rm -f "$work/calls"
  # shellcheck disable=SC2086  # the arguments are words
  output=$(PATH="$work/bin:$PATH" VELK_DEPS_DRY_RUN=$dry bash "$deps" $arguments 2>&1) ||
    fail "install-deps.sh $arguments (dry run $dry) ended with status $?: $output"
  case "$expected" in
    play) want=$(sorted "$play") ;;
    test) want=$(sorted "$test_set") ;;
    rest) want=$rest ;;
    nothing) want="" ;;
  esac
  got=$(installed_by_calls)
  [ "$got" = "$want" ] ||
    fail "install-deps.sh $arguments (dry run $dry, $already installed) installs [$(paste -sd' ' <<< "$got")], not [$(paste -sd' ' <<< "$want")]"
  if [ "$expected" != nothing ]; then
    grep -q '^apt-get update' "$work/calls" || fail "install-deps.sh $arguments installs without apt-get update"
  fi
  if [ "$uid" != 0 ] && [ "$expected" != nothing ]; then
    grep -qx sudo "$work/calls" || fail "install-deps.sh $arguments as a user does not use sudo"
  elif grep -qx sudo "$work/calls" 2>/dev/null; then
    fail "install-deps.sh $arguments as root uses sudo"
  fi
  if [ "$dry" = 1 ] || [[ $arguments == --dry-run* ]]; then
    for pkg in $test_set; do
      [ "$arguments" != play ] || grep -qx -- "$pkg" <<< "$play" || continue
      tr ' ' '\n' <<< "$output" | grep -qx -- "$pkg" || fail "the dry run of '$arguments' does not name $pkg"
    done
  fi
done

for bad in "cli" "play test" "--list play extra"; do
  # shellcheck disable=SC2086
  if bash "$deps" $bad > /dev/null 2>&1; then fail "install-deps.sh $bad is taken"; fi
  status=0
  # shellcheck disable=SC2086
  bash "$deps" $bad > /dev/null 2>&1 || status=$?
  [ "$status" = 2 ] || fail "install-deps.sh $bad ends with status $status, not 2"
done

# --- the lists' own form: comments and blank lines pass, two words on a line do not ---
mkdir -p "$work/tools"
cp "$deps" "$work/tools/"
printf '# a comment\n\nalpha   # the first\n  beta\n' > "$work/tools/packages-play.txt"
printf 'gamma\nalpha\n' > "$work/tools/packages-test.txt"
[ "$(bash "$work/tools/install-deps.sh" --list test | paste -sd' ')" = "alpha beta gamma" ] ||
  fail "the lists are not read one package a line, without comments and repeats"
printf 'delta epsilon\n' >> "$work/tools/packages-test.txt"
if bash "$work/tools/install-deps.sh" --list test > /dev/null 2>&1; then
  fail "a line with two packages is taken"
fi

# --- every package is in Debian 12 -------------------------------------------------
if ! command -v apt-cache > /dev/null || ! grep -qx 'VERSION_ID="12"' /etc/os-release 2>/dev/null ||
    ! grep -qx 'ID=debian' /etc/os-release; then
  echo "SKIP: no Debian 12 with apt-cache here to look the packages up (the other checks passed)"
  exit 77
fi
# A package of the archive has a record with a Filename (one only installed has none).
# shellcheck disable=SC2086
known=$(apt-cache show $test_set 2>/dev/null |
  awk '/^Package:/ { name = $2 } /^Filename:/ { print name }' | sort -u)
[ -n "$known" ] || { echo "SKIP: apt-cache knows no package here (no package lists)"; exit 77; }
for pkg in $test_set; do
  grep -qx -- "$pkg" <<< "$known" || fail "$pkg is not a package of Debian 12"
done
echo "play set: $(paste -sd' ' <<< "$play")"
echo "test set adds: $(paste -sd' ' <<< "$rest")"
