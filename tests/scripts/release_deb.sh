#!/usr/bin/env bash
# The Debian package: installed by dpkg into a scratch root, it holds the program, its man
# page, the sample, the launcher, the desktop entry and its icon; the installed velk says
# its version and plays the sample through the launcher to its end, the character grown in
# the player's folder; and apt could install it here, every dependency found.
#   tests/scripts/release_deb.sh VELK SOURCE_DIR [DEB]
# Without DEB, the package is made by CPack from VELK's build tree (it builds nothing there
# when the build is up to date); tools/release.sh passes the release's own package.
set -euo pipefail
velk=$(realpath "$1")
source_dir=$2
deb=${3:-}

fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

for tool in dpkg dpkg-deb cpack; do
  command -v "$tool" > /dev/null || skip "$tool is missing"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ -z "$deb" ]; then
  command -v dpkg-shlibdeps > /dev/null || skip "dpkg-shlibdeps is missing (Debian's dpkg-dev)"
  build=$(dirname "$velk")
  [ -f "$build/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $build"
  # A make that runs the tests (make test) lends the package's build no jobs.
  (cd "$work" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" > "$work/cpack.txt" 2>&1) ||
    fail "cpack failed: $(cat "$work/cpack.txt")"
  deb=$(echo "$work"/package/velk_*.deb)
fi
[ -f "$deb" ] || fail "no package at $deb"
deb=$(realpath "$deb")

# --- the control fields ----------------------------------------------------------------
[ "$(dpkg-deb -f "$deb" Package)" = velk ] || fail "the package is not named velk"
version=$(dpkg-deb -f "$deb" Version)
[ "$("$velk" --version | head -n 1)" = "velk $version" ] ||
  fail "the package's version $version is not the program's: $("$velk" --version | head -n 1)"
depends=$(dpkg-deb -f "$deb" Depends)
needs=(libc6 libpng16-16)
# The window's library where velk opens it (the window built in).
if grep -qa 'libSDL2-2.0.so.0' "$velk"; then needs+=(libsdl2-2.0-0); fi
for needed in "${needs[@]}"; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done

# --- installed into a scratch root -----------------------------------------------------
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: > "$root/var/lib/dpkg/status"
# The scratch root has none of the dependencies: the host's libraries stand in for them.
dpkg --root="$root" --force-not-root --force-depends --log=/dev/null -i "$deb" > "$work/dpkg.txt" 2>&1 ||
  fail "dpkg could not install it: $(cat "$work/dpkg.txt")"
dpkg --root="$root" -s velk 2> /dev/null | grep -qx 'Status: install ok installed' ||
  fail "dpkg does not take it as installed"
for file in usr/bin/velk usr/share/man/man1/velk.1.gz usr/share/velk/examples/HERO.KMB \
  usr/share/velk/examples/SAMPLE.VLK usr/share/velk/examples/sample.keys \
  usr/libexec/velk/play-sample usr/share/applications/velk.desktop \
  usr/share/icons/hicolor/48x48/apps/velk.png usr/share/locale/ja/LC_MESSAGES/velk.mo; do
  [ -f "$root/$file" ] || fail "the package has no /$file"
done
if [ -f "$source_dir/docs/velk.ja.1" ]; then
  gzip -dc "$root/usr/share/man/ja/man1/velk.1.gz" 2> /dev/null | cmp -s - "$source_dir/docs/velk.ja.1" ||
    fail "the package has not the Japanese man page as /usr/share/man/ja/man1/velk.1.gz"
fi
gzip -dc "$root/usr/share/man/man1/velk.1.gz" | cmp -s - "$source_dir/docs/velk.1" ||
  fail "the package's man page is not docs/velk.1"
[ -x "$root/usr/libexec/velk/play-sample" ] || fail "the launcher cannot be run"
cmp -s "$root/usr/share/velk/examples/SAMPLE.VLK" "$source_dir/examples/SAMPLE.VLK" ||
  fail "the installed sample quest is not the bundled one"
file_of_icon=$(head -c 8 "$root/usr/share/icons/hicolor/48x48/apps/velk.png" | od -An -tx1 | tr -d ' \n')
[ "$file_of_icon" = 89504e470d0a1a0a ] || fail "the icon is no PNG"
desktop=$root/usr/share/applications/velk.desktop
grep -qx 'Exec=/usr/libexec/velk/play-sample' "$desktop" || fail "the desktop entry does not start the launcher"
grep -qx 'Icon=velk' "$desktop" || fail "the desktop entry names another icon"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
fi

installed_version=$("$root/usr/bin/velk" --version | head -n 1)
[ "$installed_version" = "velk $version" ] || fail "the installed velk says '$installed_version'"

# --- the launcher plays the sample in the player's folder --------------------------------
mkdir "$work/home"
status=0
HOME=$work/home XDG_DATA_HOME='' "$root/usr/libexec/velk/play-sample" --display=headless --fast \
  --mute --clock=12:00:00.00 --keys-file="$root/usr/share/velk/examples/sample.keys" \
  > "$work/played.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the sample ended with status $status: $(cat "$work/played.txt")"
grown=$work/home/.local/share/velk/sample/HERO.KMB
[ -f "$grown" ] || fail "no character in the player's folder"
! cmp -s "$grown" "$source_dir/examples/HERO.KMB" || fail "the character did not grow"
cmp -s "$root/usr/share/velk/examples/HERO.KMB" "$source_dir/examples/HERO.KMB" ||
  fail "the installed character was written"

# --- apt would install it here ------------------------------------------------------------
if command -v apt-get > /dev/null; then
  apt-get -s install "$deb" > "$work/apt.txt" 2>&1 || fail "apt could not install it: $(cat "$work/apt.txt")"
  grep -q '^Inst velk ' "$work/apt.txt" || fail "apt would not install velk: $(cat "$work/apt.txt")"
fi
echo "PASS: $(basename "$deb") installs and plays the sample"
