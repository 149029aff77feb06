#!/usr/bin/env bash
# Checks the package as a user gets it: unpacks the one voltamire-*-win32.zip
# of DIST_DIR into a fresh folder whose path has a space and an accent, checks
# the files, their sums and LISEZMOI.txt's form, starts the unpacked program
# under Wine to the ready status and quits it with " Quitter" (exit code
# 57005), and runs `batons.exe --help`. Runs inside scripts/session/session.sh.
#   check_package.sh DIST_DIR WIN32_BUILD_DIR
set -uo pipefail
dist=$(realpath "$1")
win32=$(realpath "$2")
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

version=$(sed -n 's/^#define VOLTAMIRE_VERSION_TEXT "\(.*\)"$/\1/p' "$win32/generated/voltamire_version.h")
zips=("$dist"/voltamire-*-win32.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || { echo "FAILED: no single package in $dist"; exit 1; }
[ "$(basename "${zips[0]}")" = "voltamire-$version-win32.zip" ] ||
  fail "package name $(basename "${zips[0]}") does not carry version $version"

top=$(mktemp -d /tmp/voltamire-package.XXXXXX)
trap 'rm -rf "$top"' EXIT
folder="$top/Bâtons du KZ313/dossier décompressé"
mkdir -p "$folder"
(cd "$folder" && cmake -E tar xf "${zips[0]}") || fail "cannot unpack ${zips[0]}"

listing=$(cd "$folder" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')
[ "$listing" = "LISEZMOI.txt SHA256SUMS batons.exe voltamire.exe " ] || fail "package holds: $listing"
(cd "$folder" && sha256sum --check --strict SHA256SUMS) || fail "sums do not match"
[ "$(sed -n '$=' "$folder/SHA256SUMS")" = 3 ] || fail "SHA256SUMS does not list the three files"

text="$folder/LISEZMOI.txt"
[ "$(head -c 3 "$text" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "LISEZMOI.txt has no UTF-8 byte order mark"
iconv -f UTF-8 -t UTF-8 "$text" >/dev/null || fail "LISEZMOI.txt is not valid UTF-8"
for file in "$text" "$folder/SHA256SUMS"; do
  lines=$(sed -n '$=' "$file")
  crlf=$(grep -c $'\r$' "$file")
  [ "$lines" = "$crlf" ] && [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
    fail "$(basename "$file"): $crlf of $lines lines end in CR LF"
done
grep -q "VOLTAMIRE $version" "$text" || fail "LISEZMOI.txt does not name version $version"
# No bâton file named like a script: Windows runs a .bat file when it is double-clicked.
if grep -Eiq '[a-z0-9]\.bat([^a-z0-9]|$)' "$text"; then fail "LISEZMOI.txt names a bâton file .bat"; fi
# Never the riddle's answer, in any of the forms the program accepts.
if grep -Eiq '0x75|(^|[^0-9])(75|117)([^0-9]|$)' "$text"; then fail "LISEZMOI.txt gives the answer away"; fi

for exe in voltamire.exe batons.exe; do
  if i686-w64-mingw32-objdump -h "$folder/$exe" | grep -q ' \.debug'; then
    fail "$exe carries debug information"
  fi
done

wine "$win32/tests/e2e/package_run.exe" "$(winepath -w "$folder/voltamire.exe")" ||
  fail "the unpacked program did not start and quit as it should"
help=$(cd "$folder" && wine batons.exe --help 2>&1)
status=$?
[ $status -eq 0 ] && grep -q '^usage: batons show FILE' <<<"${help//$'\r'/}" ||
  fail "batons.exe --help: status $status, output: $help"

if [ $failures -eq 0 ]; then
  echo "package $(basename "${zips[0]}"): every check passed"
fi
exit $((failures > 0))
