#!/bin/sh
# Plays the sample quest that came with velk. The character grows in a folder of the
# player's own (the installed sample is read only): the sample is copied there once, and a
# character already there is kept, so that it goes on growing from one play to the next.
# Options given to it go to velk.
set -e
prefix=$(cd "$(dirname "$(readlink -f "$0")")/../.." && pwd)
sample=$prefix/share/velk/examples
folder=${XDG_DATA_HOME:-$HOME/.local/share}/velk/sample
mkdir -p "$folder"
cd "$folder"
[ -e HERO.KMB ] || cp "$sample/HERO.KMB" HERO.KMB
cp "$sample/SAMPLE.VLK" SAMPLE.VLK
exec "$prefix/bin/velk" "$@" HERO SAMPLE
