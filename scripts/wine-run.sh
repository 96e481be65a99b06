#!/usr/bin/env bash
# wine-run.sh <x86_64|x86_32> <program.exe> [args...]   run a Windows program under Wine
# wine-run.sh --prepare                                   make the prefix (once, before a test run)
# wine-run.sh --stop                                      end the prefix's programs and its display
#
# Both architectures run in one 64-bit (WoW64) prefix, as a 32-bit game runs on 64-bit Windows.
# The prefix is made on first use; runs started at once take their turns in it.
# Programs run inside the prefix's virtual desktop, where a program's own window can own the
# foreground as on Windows, on an Xvfb display of the prefix's own (see prefix_display).
set -euo pipefail

export WINEPREFIX=${BELVARUND_WINEPREFIX:-$HOME/.cache/belvarund_audio/wine64}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialogs in a fresh prefix, and no debugger: a program that crashes
# ends with its fault at once instead of waiting in winedbg until the test's timeout.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}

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
	[ -n "$wineserver_bin" ] && "$wineserver_bin" -w </dev/null >/dev/null 2>&1 || true
}

make_prefix() {
	mkdir -p "$(dirname "$WINEPREFIX")"
	exec 9>"$WINEPREFIX.lock"
	flock 9
	if ! prefix_ready; then
		if [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
			rm -rf "$WINEPREFIX"
			mkdir -p "$WINEPREFIX"
			with_display wine wineboot -i >/dev/null 2>&1 9>&- || true
			[ -n "$wineserver_bin" ] && "$wineserver_bin" -w </dev/null >/dev/null 2>&1 || true
		fi
		with_display use_virtual_desktop 9>&-
		prefix_ready || { echo "wine-run.sh: could not make the Wine prefix $WINEPREFIX" >&2; exit 1; }
	fi
	flock -u 9
	exec 9>&-
}

# One display per prefix, shared by every program run in it and left running: the prefix's virtual
# desktop lives on that display, and a desktop whose display goes away takes its programs with it.
# BELVARUND_WINE_DISPLAY names another display to use instead.
prefix_display() {
	if [ -n "${BELVARUND_WINE_DISPLAY:-}" ]; then
		echo "$BELVARUND_WINE_DISPLAY"
		return
	fi
	local n=$(( $(printf %s "$WINEPREFIX" | cksum | cut -d' ' -f1) % 400 + 500 ))
	echo ":$n"
}

display_alive() { # display_alive <:n>
	local lock="/tmp/.X${1#:}-lock" pid
	[ -e "/tmp/.X11-unix/X${1#:}" ] && [ -f "$lock" ] || return 1
	pid=$(tr -dc '0-9' <"$lock")
	[ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

start_display() { # start_display <:n>
	command -v Xvfb >/dev/null || { echo "wine-run.sh: Xvfb is not installed (run scripts/setup.sh)" >&2; exit 127; }
	mkdir -p "$(dirname "$WINEPREFIX")"
	exec 8>"$WINEPREFIX.display.lock"
	flock 8
	if ! display_alive "$1"; then
		rm -f "/tmp/.X${1#:}-lock" "/tmp/.X11-unix/X${1#:}"
		setsid Xvfb "$1" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 8>&- &
		for _ in $(seq 100); do
			display_alive "$1" && break
			sleep 0.1
		done
		display_alive "$1" || { echo "wine-run.sh: Xvfb $1 did not start" >&2; exit 1; }
	fi
	flock -u 8
	exec 8>&-
}

with_display() {
	local display
	display=$(prefix_display)
	if [ -z "${BELVARUND_WINE_DISPLAY:-}" ] && ! display_alive "$display"; then
		start_display "$display"
	fi
	DISPLAY=$display "$@"
}

if [ "${1:-}" = "--prepare" ]; then
	prefix_ready || make_prefix
	exit 0
fi
if [ "${1:-}" = "--stop" ]; then # ends the prefix's programs, server and display
	[ -n "$wineserver_bin" ] && "$wineserver_bin" -k 2>/dev/null || true
	display=$(prefix_display)
	if [ -z "${BELVARUND_WINE_DISPLAY:-}" ] && display_alive "$display"; then
		kill "$(tr -dc '0-9' <"/tmp/.X${display#:}-lock")" 2>/dev/null || true
	fi
	exit 0
fi

[ $# -ge 2 ] || { echo "usage: wine-run.sh <x86_64|x86_32> <program.exe> [args...]" >&2; exit 2; }
arch=$1
shift
case "$arch" in x86_64 | x86_32) ;; *) echo "wine-run.sh: unknown architecture $arch" >&2; exit 2 ;; esac

prefix_ready || make_prefix

# One program at a time: programs in one prefix share its desktop, foreground, keyboard input and
# registered classes, and tests of those would disturb each other. The lock is the script's own;
# Wine's processes do not inherit it.
display=$(prefix_display)
[ -n "${BELVARUND_WINE_DISPLAY:-}" ] || display_alive "$display" || start_display "$display"
exec 7>"$WINEPREFIX.run.lock"
flock 7
# A server that stays a minute after its last program spares the next one Wine's start-up. When a
# new one starts, Wine's own processes (services, the desktop) are brought up by a program of no
# output: started with the test program, they would hold its output open as long as they live, and
# ctest waits for that.
if [ -n "$wineserver_bin" ] && "$wineserver_bin" -p60 </dev/null >/dev/null 2>&1 7>&-; then
	DISPLAY=$display wine cmd /c exit </dev/null >/dev/null 2>&1 7>&- || true
fi
# The program's own folder is where Windows looks first for the DLLs beside it. A run stopped from
# outside (ctest's timeout) takes its program with it, so no stray window stays in the desktop.
DISPLAY=$display wine "$@" 7>&- &
program=$!
trap 'kill "$program" 2>/dev/null || true' TERM INT HUP
wait "$program"
