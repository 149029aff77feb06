#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Voltamire.
# Idempotent: does nothing when every package is already there.
set -euo pipefail

packages=(
  cmake make g++ googletest libgtest-dev
  g++-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386 wine64
  xvfb xauth x11-utils x11-apps xdotool imagemagick openbox
  libgl1-mesa-dri:i386 libglx-mesa0:i386 libxcomposite1:i386
  pulseaudio pulseaudio-utils libpulse0:i386 sox
  libstb-dev libopenmpt-dev libxmp-dev pkg-config
  clang libclang-rt-14-dev python3 python3-numpy
  libgl-dev libglu1-mesa-dev
  strace ccache
)

missing=()
for p in "${packages[@]}"; do
  name=${p%%:*}; arch=${p#*:}; [ "$arch" = "$p" ] && arch=""
  if [ -n "$arch" ]; then q="$name:$arch"; else q="$name"; fi
  if ! dpkg-query -W -f='${Status}' "$q" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
