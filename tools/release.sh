#!/usr/bin/env bash
# One release, in one folder: the Debian package for Linux players, and for Windows players
# a zip to unzip and play and an MSI installer, each checked by the tests of the packages
# before it is called done.
#   tools/release.sh [--windows-exe=VELK_EXE] [OUT_DIR]
# OUT_DIR (default build-release) gets velk_VERSION_ARCH.deb (CPack's DEB generator, from
# a release build of its own in OUT_DIR/linux, installed under /usr),
# velk-VERSION-windows-x64.zip and .msi (tools/pack-windows.sh), and SHA256SUMS.
# velk.exe is cross-built with MinGW-w64 in the same release build (its target
# velk_windows, in OUT_DIR/linux/windows) unless --windows-exe names one.
# `make release` runs it after installing the packages the tests need.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

out=""
exe=""
for word in "$@"; do
  case "$word" in
    --windows-exe=*) exe=${word#--windows-exe=} ;;
    -*) echo "usage: tools/release.sh [--windows-exe=VELK_EXE] [OUT_DIR]" >&2; exit 2 ;;
    *) [ -z "$out" ] || { echo "tools/release.sh: one OUT_DIR only" >&2; exit 2; }; out=$word ;;
  esac
done
out=${out:-$here/build-release}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=${JOBS:-$(nproc 2> /dev/null || echo 2)}
if [ -n "$exe" ]; then
  [ -f "$exe" ] || { echo "tools/release.sh: no program at $exe" >&2; exit 2; }
  exe=$(realpath "$exe")
fi
say() { printf '\n== %s\n' "$*"; }

# --- Linux: the Debian package -----------------------------------------------------------
say "the release build for Linux, in $out/linux"
bash "$here/tools/fresh-cache.sh" "$here" "$out/linux"
windows=ON
[ -z "$exe" ] || windows=OFF
cmake -S "$here" -B "$out/linux" -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DVELK_WINDOWS=$windows > /dev/null
cmake --build "$out/linux" -j "$jobs"
velk=$out/linux/velk
version_line=$("$velk" --version | head -n 1)
version=${version_line#velk }
rm -f "$out"/velk_*.deb "$out"/velk-*-windows-x64.zip "$out"/velk-*-windows-x64.msi "$out/SHA256SUMS"
rm -rf "$out/linux/package"
say "the Debian package"
(cd "$out/linux" && cpack -G DEB -B "$out/linux/package")
cp "$out"/linux/package/velk_*.deb "$out/"
deb=$(echo "$out"/velk_"$version"_*.deb)

# --- Windows: the zip and the MSI ---------------------------------------------------------
if [ -z "$exe" ]; then
  say "velk.exe, cross-built in $out/linux/windows"
  cmake --build "$out/linux" -j "$jobs" --target velk_windows
  exe=$out/linux/windows/velk.exe
fi
say "the zip and the MSI around $exe"
bash "$here/tools/pack-windows.sh" "$exe" "$out/linux/velk.ico" "$out" "$version"
zip=$out/velk-$version-windows-x64.zip
msi=$out/velk-$version-windows-x64.msi

# --- the checks ---------------------------------------------------------------------------
say "checking the packages"
bash "$here/tests/scripts/release_deb.sh" "$velk" "$here" "$deb"
bash "$here/tests/scripts/windows_packages.sh" "$velk" "$here" "$exe" "$zip" "$msi"

(cd "$out" && sha256sum "$(basename "$deb")" "$(basename "$zip")" "$(basename "$msi")" > SHA256SUMS)
say "the release of velk $version, in $out:"
(cd "$out" && ls -l "$(basename "$deb")" "$(basename "$zip")" "$(basename "$msi")" SHA256SUMS)
