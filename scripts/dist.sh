#!/usr/bin/env bash
# Makes the package to hand out, OUT_DIR/voltamire-VERSION-win32.zip: the
# stripped voltamire.exe and batons.exe of the Windows build, LISEZMOI.txt and
# SHA256SUMS. Earlier packages in OUT_DIR are removed.
#   dist.sh WIN32_BUILD_DIR OUT_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win32=$(realpath "$1")
out=$(realpath -m "$2")
version=$(sed -n 's/^#define VOLTAMIRE_VERSION_TEXT "\(.*\)"$/\1/p' "$win32/generated/voltamire_version.h")
[ -n "$version" ] || { echo "dist: no version in $win32/generated (make win32 first)" >&2; exit 1; }
name="voltamire-$version-win32"

stage=$(mktemp -d /tmp/voltamire-dist.XXXXXX)
trap 'rm -rf "$stage"' EXIT
cp "$win32/voltamire.exe" "$win32/tools/batons/batons.exe" "$stage/"
# Text files: CR LF line ends. LISEZMOI.txt is UTF-8 with a byte order mark,
# which Notepad reads as UTF-8 on every Windows, whatever its code page.
{ printf '\xEF\xBB\xBF'; sed "s/@VERSION@/$version/; s/\$/\r/" "$root/resources/LISEZMOI.txt"; } \
  >"$stage/LISEZMOI.txt"
files=(voltamire.exe batons.exe LISEZMOI.txt)
(cd "$stage" && sha256sum "${files[@]}" | sed 's/$/\r/' >SHA256SUMS)

mkdir -p "$out"
rm -f "$out"/voltamire-*-win32.zip
(cd "$stage" && cmake -E tar cf "$out/$name.zip" --format=zip "${files[@]}" SHA256SUMS)
echo "dist: $out/$name.zip ($(stat -c %s "$out/$name.zip") bytes)"
