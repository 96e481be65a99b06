#!/usr/bin/env bash
# wine-run.sh <x86_64|x86_32> <program.exe> [args...]
# Runs a Windows test program under Wine in the project's own prefix, made on first use.
# Both architectures run in one 64-bit (WoW64) prefix, as a 32-bit game runs on 64-bit Windows.
set -euo pipefail
arch=$1; shift
export WINEPREFIX=${BELVARUND_WINEPREFIX:-$HOME/.cache/belvarund_audio/wine64}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
# The program's folder on the search path: DLLs beside it are found as Windows finds them.
exec wine "$@"
