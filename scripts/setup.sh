#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the game needs.
# Safe to run twice: apt-get runs only when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libx11-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 mesa-utils
  libtinyxml-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libminizip-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libxmp-dev
  libgtest-dev libgmock-dev googletest
  libfreetype-dev fonts-dejavu-core librsvg2-bin openclipart-svg
  xvfb xauth x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
