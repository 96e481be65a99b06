#!/usr/bin/env bash
# wine-run.sh <x86_64|x86_32> <program.exe> [args...]   run a Windows program under Wine
# wine-run.sh --prepare                                   make the prefix (once, before a test run)
#
# Both architectures run in one 64-bit (WoW64) prefix, as a 32-bit game runs on 64-bit Windows.
# The prefix is made on first use; several runs at once share it (its creation is serialized).
# Without a display, a private Xvfb is started for the program, since Windows programs that make
# windows need one. Programs run inside the prefix's virtual desktop, where a program's own window
# can own the foreground as on Windows.
set -euo pipefail

export WINEPREFIX=${BELVARUND_WINEPREFIX:-$HOME/.cache/belvarund_audio/wine64}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialogs in a fresh prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

wine_bin=$(command -v wine || true)
[ -n "$wine_bin" ] || { echo "wine-run.sh: wine is not installed (run scripts/setup.sh)" >&2; exit 127; }
wineserver_bin=$(command -v wineserver || ls /usr/lib/wine/wineserver* 2>/dev/null | head -n1 || true)

prefix_ready() {
	# A prefix made before the 32-bit half was installed cannot run 32-bit programs.
	[ -f "$WINEPREFIX/system.reg" ] && [ -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ] &&
		grep -q '^"Desktop"="Default"' "$WINEPREFIX/user.reg" 2>/dev/null
}

use_virtual_desktop() {
	wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 || true
	wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1 || true
	[ -n "$wineserver_bin" ] && "$wineserver_bin" -w || true
}

make_prefix() {
	mkdir -p "$(dirname "$WINEPREFIX")"
	exec 9>"$WINEPREFIX.lock"
	flock 9
	if ! prefix_ready; then
		if [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
			rm -rf "$WINEPREFIX"
			mkdir -p "$WINEPREFIX"
			with_display wine wineboot -i >/dev/null 2>&1 || true
			[ -n "$wineserver_bin" ] && "$wineserver_bin" -w || true
		fi
		with_display use_virtual_desktop
		prefix_ready || { echo "wine-run.sh: could not make the Wine prefix $WINEPREFIX" >&2; exit 1; }
	fi
	flock -u 9
	exec 9>&-
}

xvfb_pid=""
stop_xvfb() {
	[ -n "$xvfb_pid" ] || return 0
	# Wine's own processes leave with the server; then the display may go.
	[ -n "$wineserver_bin" ] && timeout 10 "$wineserver_bin" -w 2>/dev/null || true
	kill "$xvfb_pid" 2>/dev/null || true
	wait "$xvfb_pid" 2>/dev/null || true
}

# Runs "$@" with a display, starting a private Xvfb when there is none.
with_display() {
	if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
		local n
		for n in $(seq 90 199); do
			[ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
			Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
			xvfb_pid=$!
			trap stop_xvfb EXIT
			for _ in $(seq 50); do
				[ -e "/tmp/.X11-unix/X$n" ] && break
				kill -0 "$xvfb_pid" 2>/dev/null || break
				sleep 0.1
			done
			if [ -e "/tmp/.X11-unix/X$n" ]; then
				export DISPLAY=":$n"
				break
			fi
			xvfb_pid=""
		done
	fi
	"$@"
}

if [ "${1:-}" = "--prepare" ]; then
	prefix_ready || make_prefix
	exit 0
fi

[ $# -ge 2 ] || { echo "usage: wine-run.sh <x86_64|x86_32> <program.exe> [args...]" >&2; exit 2; }
arch=$1
shift
case "$arch" in x86_64 | x86_32) ;; *) echo "wine-run.sh: unknown architecture $arch" >&2; exit 2 ;; esac

prefix_ready || make_prefix

# The program's own folder is where Windows looks first for the DLLs beside it.
with_display wine "$@"
