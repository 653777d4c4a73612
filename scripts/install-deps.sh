#!/usr/bin/env bash
# Installs what building and testing TONEWARP needs, and only what is missing:
# CMake, make, g++, GoogleTest and nlohmann-json from the Debian packages, and any further
# packages named as arguments (the fuzz targets add clang). Runs without a
# terminal (CI has no standard input); as root, or through sudo otherwise.
#   bash scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(cmake make g++ libgtest-dev googletest nlohmann-json3-dev "$@")
missing=()
for package in "${packages[@]}"; do
  if ! dpkg -s "$package" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update </dev/null
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
