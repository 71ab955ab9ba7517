#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, skipping
# those already present. Runs apt-get as root, or through sudo otherwise.
set -euo pipefail

PACKAGES=(
  g++
  cmake
  make
  ccache
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libboost-dev
  liblz4-dev
  libcurl4-openssl-dev
  qt6-base-dev
  libgl1-mesa-dev
  fonts-liberation
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
