#!/usr/bin/env bash
# run_in_desktop.sh <x86_64|x86_32> <program.exe> [args...]
# Runs a Windows test program inside a Wine virtual desktop, where the program's own window can
# be the foreground window without a window manager. Starts a private Xvfb when no display is
# set. Wine's explorer does not hand back the program's exit status, so the verdict comes from
# the program's XML report: a missing report (a crash or a hang) or any failure fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wine_run=${BELVARUND_WINE_RUN:-$here/../../scripts/wine-run.sh}
arch=$1
program=$2
shift 2

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    sleep 1 # the desktop's explorer closes its display connection just after the program ends
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
fi

# No crash dialog: it would wait on the invisible desktop for ever.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winedbg.exe=d"
report="$work/report.xml"
cd "$(dirname "$program")"
timeout "${BELVARUND_DESKTOP_TIMEOUT:-900}" "$wine_run" "$arch" explorer "/desktop=belvarund-$$,800x600" \
  "$(basename "$program")" "--gtest_output=xml:Z:$report" "$@" || true

if [ ! -f "$report" ]; then
  echo "no test report: the program did not finish" >&2
  exit 1
fi
summary=$(grep -m1 '<testsuites ' "$report")
if grep -q ' failures="0"' <<<"$summary" && grep -q ' errors="0"' <<<"$summary"; then
  exit 0
fi
echo "failed: $summary" >&2
exit 1
