#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running orv need.
# Idempotent: packages already present are skipped, so a second run is quick.
set -euo pipefail

packages=(
  # toolchain and test tools
  build-essential cmake ninja-build clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth python3 libpixman-1-dev
  libjpeg-turbo-progs libimage-exiftool-perl imagemagick
  # libraries the player links
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libmpg123-dev libsdl2-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev
  libvorbis-dev libavcodec-dev libavformat-dev libavutil-dev libswresample-dev
  libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libcups2-dev
  # fonts so that text renders the same on every machine
  fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
