#!/usr/bin/env bash
# Creates the Wine prefix given as $1 once (about 15 s), quietly, with the
# crash dialog off so that a failing test ends instead of waiting for a click.
set -uo pipefail
prefix=$1
[ -f "$prefix/.voltamire-ready" ] && exit 0
mkdir -p "$prefix"
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineboot -i >/dev/null 2>&1
cat >"$prefix/voltamire.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Decorated"="Y"
"Managed"="Y"
REG
wine regedit /S "$prefix/voltamire.reg" >/dev/null 2>&1
wineserver -w
if [ ! -f "$prefix/system.reg" ]; then
  echo "wineprefix: could not create $prefix" >&2
  exit 1
fi
touch "$prefix/.voltamire-ready"
