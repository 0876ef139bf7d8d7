#!/usr/bin/env bash
# Packs a Windows build of velk for players: a zip to unzip and play, and an MSI installer.
#   tools/pack-windows.sh VELK_EXE ICON OUT_DIR VERSION
# gives OUT_DIR/velk-VERSION-windows-x64.zip (a folder velk-VERSION with velk.exe, the
# sample character and quest, play-sample.bat, README.txt, the README with CR LF line
# ends, which any Windows opens with a double-click, and locale/, velk's Japanese) and
# OUT_DIR/velk-VERSION-windows-x64.msi (wixl, from packaging/velk.wxs: the same files in
# Program Files\velk and a Start-menu shortcut that plays the sample; ICON, velk.ico of the
# native build, is the shortcut's and the installed program's icon).
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: tools/pack-windows.sh VELK_EXE ICON OUT_DIR VERSION" >&2; exit 2; }
exe=$1
icon=$2
out=$3
version=$4
here=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$exe" ] || { echo "pack-windows: no program at $exe" >&2; exit 1; }
[ -f "$icon" ] || { echo "pack-windows: no icon at $icon" >&2; exit 1; }
command -v wixl > /dev/null || { echo "pack-windows: wixl is missing (Debian's wixl)" >&2; exit 1; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
name=velk-$version
stage=$(mktemp -d "${TMPDIR:-/tmp}/velk-pack.XXXXXX")
trap 'rm -rf "$stage"' EXIT

mkdir "$stage/$name"
cp "$exe" "$stage/$name/velk.exe"
cp "$here/examples/HERO.KMB" "$here/examples/SAMPLE.VLK" "$here/packaging/play-sample.bat" \
  "$stage/$name/"
sed 's/$/\r/' "$here/README.md" > "$stage/$name/README.txt"
# The message catalogs the build compiled beside velk.exe: velk.exe finds them there.
catalog=$(dirname "$exe")/locale/ja/LC_MESSAGES/velk.mo
[ -f "$catalog" ] || { echo "pack-windows: no Japanese catalog at $catalog" >&2; exit 1; }
mkdir -p "$stage/$name/locale/ja/LC_MESSAGES"
cp "$catalog" "$stage/$name/locale/ja/LC_MESSAGES/velk.mo"
cp "$icon" "$stage/velk.ico"
# The same time on every file, so that the same build packs the same bytes.
find "$stage/$name" -exec touch -d "@${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2> /dev/null || echo 0)}" {} +

rm -f "$out/$name-windows-x64.zip"
(cd "$stage" && cmake -E tar cf "$out/$name-windows-x64.zip" --format=zip "$name")

# wixl takes the files' sources relative to the folder it runs in.
(cd "$stage" && wixl -a x64 -D "Version=$version" -D "SourceDir=$name" -D Icon=velk.ico \
  -o "$out/$name-windows-x64.msi" "$here/packaging/velk.wxs")
echo "$out/$name-windows-x64.zip"
echo "$out/$name-windows-x64.msi"
