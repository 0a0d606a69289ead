#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are installed: installs
# them when run as root, else prints the commands to run and fails.
#   scripts/deps.sh run    what building and running the program needs
#   scripts/deps.sh x86    that, plus the 32-bit configuration (build-x86/): Debian's
#                          i686 cross compiler and the i386 libraries through multiarch
#   scripts/deps.sh test   all of the above, plus what the tests, fuzzers and benchmarks need
set -euo pipefail

run_packages=(cmake ninja-build g++ pkg-config dosfstools libsqlite3-dev libcairo2-dev
              libpango1.0-dev fonts-wqy-microhei fonts-dejavu-core
              libx11-dev libxtst-dev libxrender-dev xdg-utils libfuse3-dev fuse3 libglib2.0-dev
              xvfb xdotool trayer imagemagick x11-utils)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
               genisoimage xorriso fdisk ntfs-3g locales sqlite3 clang-format
               exfat-fuse exfatprogs xvfb libglib2.0-bin
               openbox xdotool trayer mtools e2fsprogs libxfixes-dev dbus-daemon)
# The i386 libraries sit beside the amd64 ones (Debian multiarch); the cross compiler
# finds them in /usr/lib/i386-linux-gnu.
x86_packages=(g++-i686-linux-gnu libc6-dev:i386 libstdc++6:i386 libsqlite3-dev:i386
              libcairo2-dev:i386 libpango1.0-dev:i386 libx11-dev:i386 libxtst-dev:i386 libxrender-dev:i386
              libgtest-dev:i386 libgmock-dev:i386 libfuse3-dev:i386 libxfixes-dev:i386
              libglib2.0-dev:i386)

mode=${1:-run}
packages=("${run_packages[@]}")
case "$mode" in
  run) ;;
  x86) packages+=("${x86_packages[@]}") ;;
  test) packages+=("${test_packages[@]}" "${x86_packages[@]}") ;;
  *) echo "usage: scripts/deps.sh [run|x86|test]" >&2; exit 2 ;;
esac

needs_i386=false
[ "$mode" = run ] || needs_i386=true
i386_missing=false
if $needs_i386 && ! dpkg --print-foreign-architectures | grep -qx i386; then
  i386_missing=true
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
  if $i386_missing; then
    dpkg --add-architecture i386
  fi
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  if $i386_missing; then
    echo "  sudo dpkg --add-architecture i386" >&2
  fi
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
