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

# OpenAL Soft for Windows, from the source that setup fetched: the WASAPI, DirectSound and WinMM
# backends required, the MinGW runtime linked in, no programs. Its build folder is its cache:
# it is configured again only when the source or the options change. The x86 toolchain brings
# SSE2 arithmetic.
openal_source=$(compgen -G "/usr/src/belvarund-openal-soft/openal-soft-*/CMakeLists.txt" | head -n1 || true)
openal_source=${openal_source%/CMakeLists.txt}
[ -n "$openal_source" ] || { echo "build.sh: OpenAL Soft's source is missing (scripts/setup.sh fetches it)" >&2; exit 1; }
openal_options=(-G Ninja -DCMAKE_BUILD_TYPE=Release
	-DCMAKE_SHARED_LINKER_FLAGS="-static -static-libgcc -static-libstdc++ -s"
	-DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF -DALSOFT_TESTS=OFF -DALSOFT_INSTALL=OFF
	-DALSOFT_UPDATE_BUILD_VERSION=OFF
	-DALSOFT_REQUIRE_WASAPI=ON -DALSOFT_REQUIRE_DSOUND=ON -DALSOFT_REQUIRE_WINMM=ON)
build_openal_soft() { # build_openal_soft <arch>
	local dir=$root/build/openal-soft/$1
	local wanted="$openal_source ${openal_options[*]}"
	if [ "$(cat "$dir/belvarund-configured-with" 2>/dev/null)" != "$wanted" ]; then
		rm -rf "$dir"
		cmake -S "$openal_source" -B "$dir" "${openal_options[@]}" \
			-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$1.cmake" >/dev/null
		echo "$wanted" >"$dir/belvarund-configured-with"
	fi
	cmake --build "$dir" --parallel "$jobs" --target OpenAL
}
build_openal_soft x86_64
build_openal_soft x86_32

configure_and_build build/linux
configure_and_build build/win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake" \
	-DBELVARUND_OPENAL_SOFT_DIR="$root/build/openal-soft/x86_64"
configure_and_build build/win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_32.cmake" \
	-DBELVARUND_OPENAL_SOFT_DIR="$root/build/openal-soft/x86_32"

# The add-on: the .gdextension file (kept in the repository) and each target's library with our
# Steam Audio runtime beside it, one folder per platform and architecture (each has its own
# phonon.dll). The Windows folders also get OpenAL Soft's OpenAL32.dll with its licence.
addon=addons/belvarund_audio
place() { # place <build dir> <platform> <arch> <library file>
	local from=$root/$1/bin to=$root/$addon/bin/$2/$3
	rm -rf "$to"
	mkdir -p "$to"
	cp "$from/$4" "$to/"
	local extra
	for extra in phonon.dll libphonon.so OpenAL32.dll; do
		[ -f "$from/$extra" ] && cp "$from/$extra" "$to/"
	done
	if [ -f "$to/OpenAL32.dll" ]; then
		cp "$openal_source/COPYING" "$to/OpenAL32.COPYING.txt"
	fi
	return 0
}
place build/linux linux x86_64 libbelvarund_audio.linux.template_release.x86_64.so
place build/win64 windows x86_64 libbelvarund_audio.windows.template_release.x86_64.dll
place build/win32 windows x86_32 libbelvarund_audio.windows.template_release.x86_32.dll

echo "Add-on assembled in $addon:"
(cd "$root/$addon" && find . -type f | sort | sed 's/^\.\//  /')
