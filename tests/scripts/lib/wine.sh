# shellcheck shell=bash
# Sourced by the tests of velk.exe (tests/scripts/windows_*.sh): a scratch wine prefix of
# the test's own, booted once, and its wineserver ended when the test ends.
#   wine_start SCRATCH   boots a 64-bit prefix in SCRATCH/prefix, or ends the test with 77
#                        and a message where wine cannot start
#   wine_run ARGS...     runs a Windows program in the prefix (velk.exe, cmd.exe)
#   wine_stop            ends the prefix's wineserver (the EXIT trap should call it)
# Only wine64 is used: velk.exe is a 64-bit program, and no 32-bit wine is needed.

wine_start() {
  local scratch=$1
  WINE64=""
  for candidate in "$(command -v wine64 || true)" /usr/lib/wine/wine64 /usr/lib64/wine/wine64; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then WINE64=$candidate; break; fi
  done
  if [ -z "$WINE64" ]; then
    echo "SKIP: no wine64 here (Debian's wine and wine64 run velk.exe)"
    exit 77
  fi
  WINESERVER=""
  for candidate in "$(dirname "$WINE64")/wineserver64" "$(dirname "$WINE64")/wineserver" \
      "$(command -v wineserver || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then WINESERVER=$candidate; break; fi
  done
  export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINELOADER=$WINE64 WINEARCH=win64
  export WINESERVER
  # No Mono or Gecko: velk.exe needs neither, and wine would offer to download them.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # wine wants its prefix owned by the user who runs it, and a home.
  mkdir -p "$WINEPREFIX"
  if ! timeout 300 "$WINE64" wineboot --init > "$scratch/wineboot.log" 2>&1; then
    echo "SKIP: wine cannot start here (wineboot failed):"
    tail -n 5 "$scratch/wineboot.log"
    wine_stop
    exit 77
  fi
}

wine_run() {
  "$WINE64" "$@"
}

wine_stop() {
  if [ -n "${WINESERVER:-}" ] && [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    "$WINESERVER" -k > /dev/null 2>&1 || true
  fi
}
