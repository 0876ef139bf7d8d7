#!/usr/bin/env bash
# The Windows packages: the zip holds the folder a player unzips (velk.exe, the sample
# character and quest, the batch file that plays it, the README) and nothing else; the MSI
# installs under wine, in a scratch wine folder, the same files in Program Files\velk with a
# Start-menu shortcut, its velk.exe says velk's version, its batch file plays the sample in
# the player's Documents\velk, and it uninstalls.
#   tests/scripts/release_windows.sh VELK SOURCE_DIR [ZIP MSI]
# Without ZIP and MSI, they are packed by tools/pack-windows.sh around a stand-in velk.exe
# built here with MinGW (it says the native velk's version line, and where and how it was
# started); tools/release.sh passes the release's own packages, whose velk.exe plays.
set -euo pipefail
velk=$(realpath "$1")
source_dir=$2
zip=${3:-}
msi=${4:-}

fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

command -v wine > /dev/null || skip "wine is missing (Debian's wine and wine64)"
command -v cmake > /dev/null || skip "cmake is missing"
version_line=$("$velk" --version | head -n 1)
version=${version_line#velk }

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-windows.XXXXXX")
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' HOME=$work/home
unset DISPLAY WAYLAND_DISPLAY
mkdir "$HOME"
# The scratch wine folder's server ends with the test; no other wine is touched.
finish() {
  if [ -d "$WINEPREFIX" ]; then wineserver -k 2> /dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

if [ -z "$zip" ]; then
  command -v wixl > /dev/null || skip "wixl is missing (Debian's wixl)"
  compiler=x86_64-w64-mingw32-g++-posix
  command -v "$compiler" > /dev/null || skip "$compiler is missing (g++-mingw-w64-x86-64-posix)"
  stand_in=1
  cat > "$work/stand_in.cpp" << 'SOURCE'
#include <cstdio>
#include <cstring>
#include <direct.h>
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", VELK_VERSION_LINE);
    return 0;
  }
  char folder[1024];
  std::printf("stand-in in %s:", _getcwd(folder, sizeof folder) ? folder : "?");
  for (int i = 1; i < argc; ++i) std::printf(" %s", argv[i]);
  std::printf("\n");
  return 0;
}
SOURCE
  "$compiler" -O1 -static -DVELK_VERSION_LINE="\"$version_line\"" -o "$work/velk.exe" \
    "$work/stand_in.cpp" || fail "the stand-in does not build"
  bash "$source_dir/tools/pack-windows.sh" "$work/velk.exe" "$(dirname "$velk")/velk.ico" "$work/out" "$version" > "$work/packed.txt" ||
    fail "tools/pack-windows.sh failed"
  zip=$work/out/velk-$version-windows-x64.zip
  msi=$work/out/velk-$version-windows-x64.msi
else
  stand_in=0
fi
{ [ -f "$zip" ] && [ -f "$msi" ]; } || fail "no packages at $zip and $msi"
zip=$(realpath "$zip")
msi=$(realpath "$msi")

# --- the zip ------------------------------------------------------------------------------
folder=velk-$version
listed=$(cmake -E tar tf "$zip" | sed 's|/$||' | sort)
expected=$(printf '%s\n' "$folder" "$folder/HERO.KMB" "$folder/README.md" "$folder/SAMPLE.VLK" \
  "$folder/play-sample.bat" "$folder/velk.exe" | sort)
[ "$listed" = "$expected" ] || fail "the zip holds
$listed
instead of
$expected"
mkdir "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip") || fail "the zip does not unpack"
for file in HERO.KMB SAMPLE.VLK README.md; do
  cmp -s "$work/unzipped/$folder/$file" "$source_dir/examples/$file" 2> /dev/null ||
    cmp -s "$work/unzipped/$folder/$file" "$source_dir/$file" || fail "the zip's $file is not the project's"
done
# Every line of the batch file ends in CR LF, as cmd.exe reads it.
bat=$work/unzipped/$folder/play-sample.bat
[ "$(grep -c $'\r$' "$bat")" = "$(wc -l < "$bat")" ] || fail "play-sample.bat has lines without CR LF"
# A 64-bit Windows program: "MZ", and at the PE header the machine x86-64 (0x8664).
exe=$work/unzipped/$folder/velk.exe
[ "$(head -c 2 "$exe")" = MZ ] || fail "velk.exe is no Windows program"
pe=$(od -An -tu4 -j 60 -N 4 "$exe" | tr -d ' ')
[ "$(od -An -tx1 -j "$pe" -N 6 "$exe" | tr -d ' \n')" = 504500006486 ] || fail "velk.exe is not a 64-bit program"

# --- the MSI's tables, and the MSI under wine -------------------------------------------------------------------
if command -v msiinfo > /dev/null; then
  msiinfo export "$msi" Property | grep -q $'^ARPPRODUCTICON\tvelk.ico' ||
    fail "the installed program has no icon of its own"
  [ "$(msiinfo export "$msi" Icon | tail -n +4 | cut -f 1)" = velk.ico ] || fail "the MSI holds no icon"
fi
if ! wine cmd /c exit 0 > "$work/wineboot.txt" 2>&1; then
  skip "wine cannot start here: $(head -n 3 "$work/wineboot.txt")"
fi
wine msiexec /i "$msi" /qn > "$work/install.txt" 2>&1 || fail "msiexec failed: $(cat "$work/install.txt")"
drive=$WINEPREFIX/drive_c
installed=$drive/Program\ Files/velk
for file in velk.exe HERO.KMB SAMPLE.VLK play-sample.bat README.md; do
  [ -f "$installed/$file" ] || fail "the MSI installed no Program Files\\velk\\$file"
done
cmp -s "$installed/velk.exe" "$exe" || fail "the MSI's velk.exe is not the zip's"
shortcut=$(find "$drive" -path '*Start Menu/Programs/velk/Play the velk sample.lnk' | head -n 1)
[ -n "$shortcut" ] || fail "no Start-menu shortcut: $(find "$drive" -name '*.lnk')"

said=$(wine 'C:\Program Files\velk\velk.exe' --version | tr -d '\r' | head -n 1)
[ "$said" = "$version_line" ] || fail "the installed velk.exe says '$said', not '$version_line'"

# The batch file plays in Documents\velk, a copy of the sample there.
documents=$(wine cmd /c 'echo %USERPROFILE%\Documents\velk' | tr -d '\r')
play_folder=$(wine winepath -u "$documents" | tr -d '\r')
status=0
if [ "$stand_in" = 1 ]; then
  wine cmd /c 'C:\Program Files\velk\play-sample.bat' --fast > "$work/played.txt" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "play-sample.bat ended with status $status: $(cat "$work/played.txt")"
  grep -qiF "stand-in in $documents: --fast HERO SAMPLE" <(tr -d '\r' < "$work/played.txt") ||
    fail "play-sample.bat did not start velk.exe in $documents with the sample: $(cat "$work/played.txt")"
  cmp -s "$play_folder/HERO.KMB" "$source_dir/examples/HERO.KMB" || fail "no sample character in $documents"
else
  keys=$(wine winepath -w "$source_dir/examples/sample.keys" | tr -d '\r')
  wine cmd /c 'C:\Program Files\velk\play-sample.bat' --display=headless --fast --mute \
    --clock=12:00:00.00 "--keys-file=$keys" > "$work/played.txt" 2>&1 < /dev/null || status=$?
  [ "$status" -eq 0 ] || fail "the sample ended with status $status: $(cat "$work/played.txt")"
  [ -f "$play_folder/HERO.KMB" ] || fail "no character in $documents"
  ! cmp -s "$play_folder/HERO.KMB" "$source_dir/examples/HERO.KMB" || fail "the character did not grow"
fi
cmp -s "$play_folder/SAMPLE.VLK" "$source_dir/examples/SAMPLE.VLK" || fail "no sample quest in $documents"
cmp -s "$installed/HERO.KMB" "$source_dir/examples/HERO.KMB" || fail "the installed character was written"

wine msiexec /x "$msi" /qn > "$work/uninstall.txt" 2>&1 || fail "the uninstall failed: $(cat "$work/uninstall.txt")"
[ ! -e "$installed/velk.exe" ] || fail "velk.exe is still there after the uninstall"
echo "PASS: $(basename "$zip") and $(basename "$msi")"
