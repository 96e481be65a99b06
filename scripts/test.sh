#!/usr/bin/env bash
# Sets the machine up, builds every target and runs every test:
#   Linux x86-64 plain, with AddressSanitizer + UndefinedBehaviorSanitizer, with ThreadSanitizer;
#   Windows x86-64 and x86 under Wine.
#   bash scripts/test.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

started=$(date +%s)
bash scripts/build.sh # setup, build/linux, build/win64, build/win32 and the add-on

jobs=$(nproc 2>/dev/null || echo 4)
for sanitizer in address thread; do
	cmake -S "$root" -B "$root/build/linux-$sanitizer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DBELVARUND_SANITIZE=$sanitizer >/dev/null
	cmake --build "$root/build/linux-$sanitizer" --parallel "$jobs"
done

# One display for every Windows program of this run (some tests make windows).
xvfb_pid=""
cleanup() {
	[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
	for n in $(seq 100 199); do
		[ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
		Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
		xvfb_pid=$!
		for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
		if [ -e "/tmp/.X11-unix/X$n" ]; then
			export DISPLAY=":$n"
			break
		fi
		kill "$xvfb_pid" 2>/dev/null || true
		xvfb_pid=""
	done
fi
bash scripts/wine-run.sh --prepare # the prefix, made once before any program needs it

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

failed=()
# run_tests <label> <build dir> <parallel jobs>
run_tests() {
	echo "=== tests: $1 ($2)"
	if ! ctest --test-dir "$root/$2" --output-on-failure --timeout 900 -j "$3"; then
		failed+=("$1")
	fi
}
run_tests "Linux x86-64" build/linux "$jobs"
run_tests "Linux x86-64, address and undefined-behaviour sanitizers" build/linux-address "$jobs"
run_tests "Linux x86-64, thread sanitizer" build/linux-thread "$jobs"
# Under Wine a few programs at a time: each starts slowly, and all share one prefix and display.
run_tests "Windows x86-64 under Wine" build/win64 4
run_tests "Windows x86 under Wine" build/win32 4

echo "=== $(( ($(date +%s) - started) / 60 )) min $(( ($(date +%s) - started) % 60 )) s"
if [ ${#failed[@]} -gt 0 ]; then
	printf 'FAILED: %s\n' "${failed[@]}"
	exit 1
fi
echo "All tests passed on every target."
