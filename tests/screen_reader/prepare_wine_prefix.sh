#!/usr/bin/env bash
# prepare_wine_prefix.sh <wine-run.sh> <x86_64|x86_32> <prefix>
# The screen reader tests' own Wine prefix: they change the system's screen-reader flag and the
# registered COM classes, which no other test should see. Wine's null display driver lets the
# test make JAWS's window without an X server.
set -euo pipefail
wine_run=$1 arch=$2
prefix=$(realpath -m "$3")
export BELVARUND_WINEPREFIX=$prefix
export WINEPREFIX=$prefix
"$wine_run" "$arch" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
# Let this prefix's server end, so the next program starts with the driver set.
wineserver -w
