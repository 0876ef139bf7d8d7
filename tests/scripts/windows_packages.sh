#!/usr/bin/env bash
# The Windows packages: the zip holds the folder a player unzips (velk.exe, the sample
# character and quest, the batch file that plays it, the README) and nothing else; the MSI
# installs under wine, in a scratch wine prefix, the same files in Program Files\velk with a
# Start-menu shortcut, its velk.exe says velk's version, its batch file plays the sample to
# its end in the player's Documents\velk, the character grown there, and it uninstalls.
#   tests/scripts/windows_packages.sh VELK SOURCE_DIR VELK_EXE [ZIP MSI]
# Without ZIP and MSI, they are packed around VELK_EXE by tools/pack-windows.sh;
# tools/release.sh passes the release's own packages.
set -euo pipefail
velk=$(realpath "$1")
source_dir=$2
velk_exe=$(realpath "$3")
zip=${4:-}
msi=${5:-}

fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
# shellcheck source=tests/scripts/lib/wine.sh
source "$source_dir/tests/scripts/lib/wine.sh"

command -v cmake > /dev/null || skip "cmake is missing"
[ -f "$velk_exe" ] || fail "no velk.exe at $velk_exe"
version_line=$("$velk" --version | head -n 1)
version=${version_line#velk }

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-windows.XXXXXX")
# wine links the prefix's Documents to the home's: a home of the test's own.
export HOME=$work/home
unset DISPLAY WAYLAND_DISPLAY
mkdir "$HOME"
finish() {
  wine_stop
  rm -rf "$work"
}
trap finish EXIT

if [ -z "$zip" ]; then
  command -v wixl > /dev/null || skip "wixl is missing (Debian's wixl)"
  bash "$source_dir/tools/pack-windows.sh" "$velk_exe" "$(dirname "$velk")/velk.ico" "$work/out" \
    "$version" > "$work/packed.txt" || fail "tools/pack-windows.sh failed"
  zip=$work/out/velk-$version-windows-x64.zip
  msi=$work/out/velk-$version-windows-x64.msi
fi
{ [ -f "$zip" ] && [ -f "$msi" ]; } || fail "no packages at $zip and $msi"
zip=$(realpath "$zip")
msi=$(realpath "$msi")

# --- the zip ------------------------------------------------------------------------------
folder=velk-$version
listed=$(cmake -E tar tf "$zip" | sed 's|/$||' | sort)
expected=$(printf '%s\n' "$folder" "$folder/HERO.KMB" "$folder/README.txt" "$folder/SAMPLE.VLK" \
  "$folder/play-sample.bat" "$folder/velk.exe" "$folder/locale" "$folder/locale/ja" \
  "$folder/locale/ja/LC_MESSAGES" "$folder/locale/ja/LC_MESSAGES/velk.mo" | sort)
[ "$listed" = "$expected" ] || fail "the zip holds
$listed
instead of
$expected"
mkdir "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip") || fail "the zip does not unpack"
for file in HERO.KMB SAMPLE.VLK; do
  cmp -s "$work/unzipped/$folder/$file" "$source_dir/examples/$file" || fail "the zip's $file is not the project's"
done
tr -d '\r' < "$work/unzipped/$folder/README.txt" | cmp -s - "$source_dir/README.md" ||
  fail "the zip's README.txt is not the project's README"
# Every line of the batch file and of the README ends in CR LF, as Windows reads them.
for file in play-sample.bat README.txt; do
  text=$work/unzipped/$folder/$file
  [ "$(grep -c $'\r$' "$text")" = "$(wc -l < "$text")" ] || fail "$file has lines without CR LF"
done
# A 64-bit Windows program: "MZ", and at the PE header the machine x86-64 (0x8664).
exe=$work/unzipped/$folder/velk.exe
[ "$(head -c 2 "$exe")" = MZ ] || fail "velk.exe is no Windows program"
pe=$(od -An -tu4 -j 60 -N 4 "$exe" | tr -d ' ')
[ "$(od -An -tx1 -j "$pe" -N 6 "$exe" | tr -d ' \n')" = 504500006486 ] || fail "velk.exe is not a 64-bit program"

# --- the MSI's tables, and the MSI under wine ---------------------------------------------
if command -v msiinfo > /dev/null; then
  msiinfo export "$msi" Property | grep -q $'^ARPPRODUCTICON\tvelk.ico' ||
    fail "the installed program has no icon of its own"
  [ "$(msiinfo export "$msi" Icon | tail -n +4 | cut -f 1)" = velk.ico ] || fail "the MSI holds no icon"
fi
wine_start "$work"
wine_run msiexec /i "$msi" /qn > "$work/install.txt" 2>&1 || fail "msiexec failed: $(cat "$work/install.txt")"
drive=$WINEPREFIX/drive_c
installed=$drive/Program\ Files/velk
for file in velk.exe HERO.KMB SAMPLE.VLK play-sample.bat README.txt; do
  [ -f "$installed/$file" ] || fail "the MSI installed no Program Files\\velk\\$file"
done
cmp -s "$exe" "$velk_exe" || fail "the zip's velk.exe is not the one packed"
cmp -s "$installed/velk.exe" "$velk_exe" || fail "the MSI's velk.exe is not the one packed"
shortcut=$(find "$drive" -path '*Start Menu/Programs/velk/Play the velk sample.lnk' | head -n 1)
[ -n "$shortcut" ] || fail "no Start-menu shortcut: $(find "$drive" -name '*.lnk')"

said=$(wine_run 'C:\Program Files\velk\velk.exe' --version | tr -d '\r' | head -n 1)
[ "$said" = "$version_line" ] || fail "the installed velk.exe says '$said', not '$version_line'"
# The installed velk.exe speaks Japanese from the catalog installed beside it.
said=$({ LANGUAGE=ja wine_run 'C:\Program Files\velk\velk.exe' --bogus 2>&1 || true; } |
  tr -d '\r' | head -n 1)
expected=$({ LANGUAGE=ja LC_ALL=C.UTF-8 "$velk" --bogus 2>&1 || true; } | head -n 1)
[ "$expected" != "velk: unknown option '--bogus'; try 'velk --help'" ] ||
  fail "the Linux velk does not speak Japanese here"
[ "$said" = "$expected" ] || fail "the installed velk.exe in Japanese says '$said', not '$expected'"

# The batch file plays in Documents\velk, a copy of the sample there.
documents=$(wine_run cmd /c 'echo %USERPROFILE%\Documents\velk' | tr -d '\r')
play_folder=$(wine_run winepath -u "$documents" | tr -d '\r')
status=0
keys=$(wine_run winepath -w "$source_dir/examples/sample.keys" | tr -d '\r')
wine_run cmd /c 'C:\Program Files\velk\play-sample.bat' --display=headless --fast --mute \
  --clock=12:00:00.00 "--keys-file=$keys" > "$work/played.txt" 2>&1 < /dev/null || status=$?
[ "$status" -eq 0 ] || fail "the sample ended with status $status: $(cat "$work/played.txt")"
[ -f "$play_folder/HERO.KMB" ] || fail "no character in $documents"
# The character grown as the Linux velk grows it with the same keys and clock.
mkdir "$work/linux"
cp "$source_dir/examples/HERO.KMB" "$source_dir/examples/SAMPLE.VLK" "$work/linux/"
(cd "$work/linux" && "$velk" --display=headless --fast --mute --clock=12:00:00.00 \
  "--keys-file=$source_dir/examples/sample.keys" HERO SAMPLE > /dev/null 2>&1) ||
  fail "the Linux velk did not play the sample to its end"
! cmp -s "$work/linux/HERO.KMB" "$source_dir/examples/HERO.KMB" || fail "the character did not grow"
cmp -s "$play_folder/HERO.KMB" "$work/linux/HERO.KMB" ||
  fail "the character grown under wine is not the one the Linux velk grows"
cmp -s "$play_folder/SAMPLE.VLK" "$source_dir/examples/SAMPLE.VLK" || fail "no sample quest in $documents"
cmp -s "$installed/HERO.KMB" "$source_dir/examples/HERO.KMB" || fail "the installed character was written"

wine_run msiexec /x "$msi" /qn > "$work/uninstall.txt" 2>&1 || fail "the uninstall failed: $(cat "$work/uninstall.txt")"
[ ! -e "$installed/velk.exe" ] || fail "velk.exe is still there after the uninstall"
echo "PASS: $(basename "$zip") and $(basename "$msi")"
