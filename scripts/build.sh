#!/usr/bin/env bash
# Sets the machine up, builds the three targets (Linux x86-64, Windows x86-64, Windows x86) in
# build/linux, build/win64 and build/win32, and assembles the add-on folder addons/belvarund_audio/.
#   bash scripts/build.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 4)

# configure_and_build <build dir> [cmake options...]
configure_and_build() {
	local dir=$1
	shift
	cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
	cmake --build "$root/$dir" --parallel "$jobs"
}

configure_and_build build/linux
configure_and_build build/win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake"
configure_and_build build/win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_32.cmake"

# The add-on: the .gdextension file (kept in the repository) and each target's library with our
# Steam Audio runtime beside it, one folder per platform and architecture (each has its own
# phonon.dll). The OpenAL32.dll in the Windows build folders is the Wine test stand-in and stays out.
addon=addons/belvarund_audio
place() { # place <build dir> <platform> <arch> <library file>
	local from=$root/$1/bin to=$root/$addon/bin/$2/$3
	rm -rf "$to"
	mkdir -p "$to"
	cp "$from/$4" "$to/"
	local extra
	for extra in phonon.dll libphonon.so; do
		[ -f "$from/$extra" ] && cp "$from/$extra" "$to/"
	done
	return 0
}
place build/linux linux x86_64 libbelvarund_audio.linux.template_release.x86_64.so
place build/win64 windows x86_64 libbelvarund_audio.windows.template_release.x86_64.dll
place build/win32 windows x86_32 libbelvarund_audio.windows.template_release.x86_32.dll

echo "Add-on assembled in $addon:"
(cd "$root/$addon" && find . -type f | sort | sed 's/^\.\//  /')
