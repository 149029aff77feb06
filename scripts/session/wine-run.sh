#!/usr/bin/env bash
# Runs a Windows program under Wine with the session's prefix and display
# (see session.sh). Wine passes the program's exit code on (low 8 bits).
set -u
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run: no WINEPREFIX; run through scripts/session/session.sh" >&2
  exit 2
fi
exec wine "$@"
