#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for building and testing: compilers (native and
# MinGW-w64 posix), CMake, test libraries, Wine 64/32 bit, Xvfb, OpenAL Soft,
# libmysofa, miniaudio from Debian's next release under a low pin, and the source of
# OpenAL Soft from that release (scripts/build.sh builds the Windows OpenAL32.dll from it).
set -euo pipefail
[ "$(id -u)" = 0 ] && SUDO="" || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

stamp=/var/lib/belvarund-audio-setup.done
openal_src=/usr/src/belvarund-openal-soft # holds openal-soft-<version>/
src=/etc/apt/sources.list.d/debian.sources

# trixie_entry <type> <file stem>: an entry for trixie, derived from this machine's own Debian
# source entry (no mirror written here).
trixie_entry() {
  if [ -f "$src" ]; then
    # The first stanza is the main archive; keep its URIs and keyring, change type and suite.
    awk 'BEGIN{RS="";ORS="\n\n"} NR==1{print}' "$src" \
      | sed -E "s/^Types:.*/Types: $1/; s/^Suites:.*/Suites: trixie/" \
      | $SUDO tee "/etc/apt/sources.list.d/$2.sources" >/dev/null
  else
    uri=$(grep -E '^deb ' /etc/apt/sources.list | grep -v security | head -n1 | awk '{print $2}')
    echo "$1 $uri trixie main" | $SUDO tee "/etc/apt/sources.list.d/$2.list" >/dev/null
  fi
}

install_packages() {
  if ! compgen -G "/etc/apt/sources.list.d/belvarund-trixie.*" >/dev/null; then
    trixie_entry deb belvarund-trixie
    printf 'Package: *\nPin: release n=trixie\nPin-Priority: 100\n' \
      | $SUDO tee /etc/apt/preferences.d/belvarund-trixie >/dev/null
  fi
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends \
    build-essential dpkg-dev cmake ninja-build python3 pkg-config \
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64 \
    googletest libgtest-dev libbenchmark-dev \
    libopenal-dev libopenal1 libopenal-data libasound2 libasound2-plugins alsa-utils \
    gcc-multilib libopenal1:i386 \
    libmysofa-dev libmysofa1 \
    wine wine64 wine32:i386 xvfb xauth x11-utils
  $SUDO apt-get install -y -q --no-install-recommends -t trixie libminiaudio-dev
  $SUDO touch "$stamp"
}

# Debian's source package openal-soft from trixie, unpacked with Debian's patches applied.
# It is unpacked aside and moved into place whole, so a broken fetch leaves nothing half-made.
fetch_openal_source() {
  if ! compgen -G "/etc/apt/sources.list.d/belvarund-trixie-src.*" >/dev/null; then
    trixie_entry deb-src belvarund-trixie-src
    $SUDO apt-get update -q
  fi
  local unpacked
  unpacked=$($SUDO mktemp -d "$openal_src.XXXXXX")
  $SUDO sh -c "cd '$unpacked' && apt-get source -q openal-soft/trixie"
  $SUDO chmod 755 "$unpacked"
  $SUDO rm -rf "$openal_src"
  $SUDO mv "$unpacked" "$openal_src"
}

if [ ! -f "$stamp" ] || [ "${FORCE_SETUP:-0}" = 1 ]; then
  install_packages
fi
if ! compgen -G "$openal_src/openal-soft-*/CMakeLists.txt" >/dev/null; then
  fetch_openal_source
fi
