#!/usr/bin/env bash
# Builds the Google Benchmark programs (native) and runs them, one pinned core each.
#   bash scripts/bench.sh            full runs, three repetitions, medians
#   bash scripts/bench.sh --smoke    a few iterations each: proves they build and run (test.sh)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/linux-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBELVARUND_BENCHMARKS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 4)" \
	--target glue_bench phonon_bench steam_render_bench voice_eq_bench

if [ "${1:-}" = "--smoke" ]; then
	args=(--benchmark_min_time=0.001)
else
	args=(--benchmark_repetitions=3 --benchmark_report_aggregates_only=true)
fi
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$(( $(nproc) - 1 ))")
for program in bench/glue/glue_bench bin/phonon_bench bench/steam/steam_render_bench bench/voice_eq/voice_eq_bench; do
	echo "=== $(basename "$program")"
	"${pin[@]}" "$build/$program" "${args[@]}"
done
