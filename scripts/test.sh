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

# Windows programs run in one Wine prefix on its own Xvfb display (scripts/wine-run.sh).
# On CI its programs, server and display end with the run.
if [ "${CI:-}" = true ]; then
	trap 'bash "$root/scripts/wine-run.sh" --stop' EXIT
fi
bash scripts/wine-run.sh --prepare # the prefix, made once before any program needs it

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1:suppressions=$root/scripts/tsan-suppressions.txt}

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
# Under Wine one program at a time (scripts/wine-run.sh takes turns in the prefix anyway).
run_tests "Windows x86-64 under Wine" build/win64 1
run_tests "Windows x86 under Wine" build/win32 1

# The benchmarks build and run (a few iterations each; their figures come from scripts/bench.sh).
echo "=== benchmarks (smoke run)"
if ! bash scripts/bench.sh --smoke; then
	failed+=("benchmarks")
fi

echo "=== $(( ($(date +%s) - started) / 60 )) min $(( ($(date +%s) - started) % 60 )) s"
if [ ${#failed[@]} -gt 0 ]; then
	printf 'FAILED: %s\n' "${failed[@]}"
	exit 1
fi
echo "All tests passed on every target."
