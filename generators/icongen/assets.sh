#!/usr/bin/env bash
# Draws the eight icons and icons.rc into resources/.
# $1: the repository root (the native build must be up to date).
set -euo pipefail
root=$1
"$root/build/native/generators/icongen/icongen" "$root/resources"
