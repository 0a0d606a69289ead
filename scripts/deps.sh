#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are installed: installs
# them when run as root, else prints the apt-get line to run and fails.
#   scripts/deps.sh run    what building and running the program needs
#   scripts/deps.sh test   that, plus what the tests, fuzzers and benchmarks need
set -euo pipefail

run_packages=(cmake ninja-build g++ pkg-config dosfstools libsqlite3-dev libcairo2-dev
              libpango1.0-dev fonts-wqy-microhei fonts-dejavu-core
              libx11-dev libxtst-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
               genisoimage xorriso fdisk ntfs-3g locales sqlite3 clang-format
               exfat-fuse exfatprogs xvfb openbox xdotool)

packages=("${run_packages[@]}")
if [ "${1:-run}" = test ]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
