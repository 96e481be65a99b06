#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for building and testing: compilers (native and
# MinGW-w64 posix), CMake, test libraries, Wine 64/32 bit, Xvfb, OpenAL Soft,
# libmysofa, and miniaudio from Debian's next release under a low pin.
set -euo pipefail
[ "$(id -u)" = 0 ] && SUDO="" || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

stamp=/var/lib/belvarund-audio-setup.done
if [ -f "$stamp" ] && [ "${FORCE_SETUP:-0}" != 1 ]; then
  exit 0
fi

# trixie, derived from this machine's own Debian source entry (no mirror written here).
src=/etc/apt/sources.list.d/debian.sources
trixie=/etc/apt/sources.list.d/belvarund-trixie.sources
if [ ! -f "$trixie" ]; then
  if [ -f "$src" ]; then
    # The first stanza is the main archive; keep its URIs and keyring, change the suite.
    awk 'BEGIN{RS="";ORS="\n\n"} NR==1{print}' "$src" \
      | sed -E 's/^Suites:.*/Suites: trixie/' | $SUDO tee "$trixie" >/dev/null
  else
    uri=$(grep -E '^deb ' /etc/apt/sources.list | grep -v security | head -n1 | awk '{print $2}')
    echo "deb $uri trixie main" | $SUDO tee /etc/apt/sources.list.d/belvarund-trixie.list >/dev/null
  fi
  printf 'Package: *\nPin: release n=trixie\nPin-Priority: 100\n' \
    | $SUDO tee /etc/apt/preferences.d/belvarund-trixie >/dev/null
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi

$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
  build-essential cmake ninja-build python3 pkg-config \
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64 \
  googletest libgtest-dev libbenchmark-dev \
  libopenal-dev libopenal1 libopenal-data libasound2 libasound2-plugins alsa-utils \
  gcc-multilib libopenal1:i386 \
  libmysofa-dev libmysofa1 \
  wine wine64 wine32:i386 xvfb xauth x11-utils
$SUDO apt-get install -y -q --no-install-recommends -t trixie libminiaudio-dev

$SUDO touch "$stamp"
