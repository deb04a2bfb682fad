#!/usr/bin/env bash
# soak-tests.sh N
# Runs the release build's whole ctest (build/release, as scripts/test.sh builds it) N times in
# a row while a compile runs beside it at normal priority (a scratch copy of the project built
# again and again, two jobs, no compiler cache), then prints each test that failed with the
# number of runs it failed in. Exit 0 when every run passed, 1 when a test failed, 2 bad usage.
# The logs of the runs stay in build/soak: run-N.log as ctest printed it, run-N.all.log with
# the output of every test, passed ones too. The real-host tests start Ardour again when it
# crashes or hangs (a fault of that host): each such new start is listed as well, so that a
# retry cannot hide a fault of ours.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
root=$(pwd)
runs=${1:-}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]] || [ $# -ne 1 ]; then
    echo "usage: $0 N   (N runs of the release build's ctest)" >&2
    exit 2
fi
if [ ! -f build/release/CTestTestfile.cmake ]; then
    echo "soak-tests: build/release is not built (scripts/test.sh builds it)" >&2
    exit 2
fi
logs=$root/build/soak
rm -rf "$logs" && mkdir -p "$logs"
scratch=$(mktemp -d)
# The editor's zoom is the user's own setting: the tests never read or write the real one.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
load_pid=""
finish() {
    [ -n "$load_pid" ] && kill -- "-$load_pid" 2>/dev/null && wait "$load_pid" 2>/dev/null
    rm -rf "$scratch" "$XDG_CONFIG_HOME"
}
trap finish EXIT

# The load: the committed sources built from nothing, over and over, in a process group of its
# own (ended with the script). Its script takes the scratch directory as $1.
git archive HEAD | tar -x -C "$scratch" || { echo "soak-tests: cannot copy the sources" >&2; exit 2; }
# shellcheck disable=SC2016
setsid env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER bash -c '
    while true; do
        rm -rf "$1/build"
        cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTALVIR_BUILD_TESTS=OFF -DTALVIR_BUILD_BENCH=OFF >/dev/null 2>&1 || exit 1
        cmake --build "$1/build" -j2 >/dev/null 2>&1
    done' soak-load "$scratch" &
load_pid=$!

declare -A failures retries
failed_runs=0
for run in $(seq "$runs"); do
    log=$logs/run-$run.log
    started=$(date +%s)
    (cd build/release && ctest --output-on-failure --no-tests=ignore -j"$(nproc)") >"$log" 2>&1
    rc=$?
    summary=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | tail -1)
    all=$logs/run-$run.all.log
    cp build/release/Testing/Temporary/LastTest.log "$all" 2>/dev/null || : >"$all"
    # The real-host scripts name the attempt that failed ("... attempt 2 failed", "(attempt
    # 2)"); ctest's full log heads each test's output with "N/M Testing: name".
    restarts=$(awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
        /^[a-z_]+: .*attempt [0-9]+/ { print name }' "$all")
    echo "soak: run $run of $runs: ${summary:-ctest exited with $rc} ($(($(date +%s) - started)) s," \
        "$(grep -c . <<<"$restarts" | sed 's/^0$/no/') host restarts)"
    while IFS= read -r name; do
        [ -n "$name" ] && retries[$name]=$((${retries[$name]:-0} + 1))
    done <<<"$restarts"
    # ctest lists the failures as "  123 - name (Failed)" after "The following tests FAILED:".
    names=$(sed -n '/The following tests FAILED:/,$p' "$log" |
        sed -n -E 's/^[[:space:]]*[0-9]+ - (.+) \([^)]*\)[[:space:]]*$/\1/p')
    if [ "$rc" -ne 0 ]; then
        failed_runs=$((failed_runs + 1))
        [ -n "$names" ] || names="(ctest exited with $rc)"
    fi
    while IFS= read -r name; do
        [ -n "$name" ] && failures[$name]=$((${failures[$name]:-0} + 1))
    done <<<"$names"
done

echo "soak: $runs runs, $failed_runs with a failure (logs in $logs)"
for name in "${!failures[@]}"; do
    printf '  %3d of %d  %s\n' "${failures[$name]}" "$runs" "$name"
done | sort -k4
for name in "${!retries[@]}"; do
    printf '  %3d host restarts in %s\n' "${retries[$name]}" "$name"
done | sort -k4
[ "$failed_runs" -eq 0 ]
