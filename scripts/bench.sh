#!/usr/bin/env bash
# The instrument's speed on every path, Linux and 64-bit Windows (under Wine) in one run:
#   scripts/bench.sh [REPETITIONS [SECONDS]]
# Builds talvir_bench_paths in build/release and build/win64 (and talvir_bench for the STK
# reference), runs each pinned to one core, the two systems taking turns workload by workload,
# and writes the tables to build/bench/ (linux.md, windows.md, reference.txt, speed.md: the
# README's tables).
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-5}
seconds=${2:-0.3}
core=${TALVIR_BENCH_CORE:-1}
out=build/bench
mkdir -p "$out"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVIR_WERROR=ON \
    "${launcher[@]}" >/dev/null
cmake --build build/release -j2 --target talvir_bench_paths talvir_bench
cmake -S . -B build/win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVIR_WERROR=ON -DTALVIR_BUILD_BENCH=ON \
    "${launcher[@]}" >/dev/null
cmake --build build/win64 -j2 --target talvir_bench_paths

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$out/load.txt"
# Workload by workload, the Linux program and then the Windows one, so that a change in the
# machine's load between the two halves of the run does not fall on one system alone.
: >"$out/linux.md"
: >"$out/windows.md"
for workload in worst staggered 0 1 2 3 4 5 6 7; do
    taskset -c "$core" build/release/bench/talvir_bench_paths "$repetitions" "$seconds" \
        "$workload" | tee -a "$out/linux.md"
    taskset -c "$core" bash scripts/wine-run.sh build/win64/bench/talvir_bench_paths.exe \
        "$repetitions" "$seconds" "$workload" | tr -d '\r' | tee -a "$out/windows.md"
    if [ "$workload" = worst ]; then
        # The reference right after the worst case, so that the two compare on one stretch.
        taskset -c "$core" build/release/bench/talvir_bench --benchmark_filter=reference \
            --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true |
            tee "$out/reference.txt"
    fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$out/load.txt"
python3 scripts/bench_tables.py "$out" >"$out/speed.md"
cat "$out/speed.md"
