#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and those
# named as arguments, skipping the download when every one of them is
# already present.
set -euo pipefail

packages=(
  cmake ninja-build pkgconf g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libcli11-dev
  libpng-dev libimagequant-dev zlib1g-dev libisal-dev
  # Texture packs: zip files and their JSON manifest.
  libzip-dev nlohmann-json3-dev
  # libxkbcommon-dev answers the keyboard library probe of Qt's CMake files.
  qt6-base-dev libgl-dev libxkbcommon-dev
  python3 python3-pil imagemagick gimp
  # zip and unzip make packs the way modders do; python3-jsonschema checks
  # every pack the tests make against packaging/pack.schema.json.
  zip unzip python3-jsonschema
  # The Debian package (scripts/package.sh) and CI's checks of it.
  dpkg-dev file man-db desktop-file-utils
  # A display for the window on a machine without one (xvfb-run).
  xvfb xauth
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
