#!/usr/bin/env bash
# Draws the five scene pictures and pictures.rc into resources/.
# $1: the repository root (the native build must be up to date).
set -euo pipefail
root=$1
"$root/build/native/generators/picturegen/picturegen" "$root/resources"
