#!/usr/bin/env bash
# Wine's share of the memory the soak gains: the main dialog's template with
# no code of the program behind it, long texts pasted into its fields, set
# with WM_SETTEXT, or only read back from the clipboard; the heaps counted
# from inside (heap_census.dll) as the rounds go.
#   wineedit.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR [ROUNDS]
set -uo pipefail
win32=$(realpath "$2")
rounds=${3:-300}
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -f "$win32/wineedit_memory.exe" ]; then
  echo "wineedit: $win32/wineedit_memory.exe missing (make win32)"
  exit 0
fi
"$root/scripts/session/session.sh" "$win32" -- bash -c '
  cd "$0" && for how in paste settext clipboard; do wine ./wineedit_memory.exe "$1" 1 $how; done
' "$win32" "$rounds" 2>&1 | grep -v "^wine: Read access denied"
