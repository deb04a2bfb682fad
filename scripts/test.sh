#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test:
#   build/asan     address + undefined sanitizers, warnings as errors: the unit and integration tests
#   build/tsan     thread sanitizer: the tests of the parameter/audio boundary (label "thread")
#   build/release  the shipped optimisation: tests that load the library into real hosts (label "realhost")
#   build/m32      a 32-bit compile and link of the host boundary, instrument, engine and tuning code
#   build/win32, build/win64   the Windows libraries (mingw-w64): checked from outside, and the
#                  64-bit one run under wine64 against the release build's output
#   dist/          the release (scripts/package.sh, reusing the builds above): lintian, dpkg -i
#                  and -r on this machine, a real host finding the package, the archives'
#                  plug-ins rendering the release build's samples
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh
# The editor's zoom is the user's own setting: the tests never read or write the real one.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

jobs=$(nproc)
passed=0
failed=0
run_ctest() { # dir, ctest arguments...
    local dir=$1
    shift
    local log
    log=$(mktemp)
    set +e
    (cd "$dir" && ctest --output-on-failure --no-tests=ignore -j"$jobs" "$@") 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    set -e
    local line
    line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
    if [ -n "$line" ]; then
        local total fails
        total=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
        fails=$(echo "$line" | sed -E 's/.*tests passed, ([0-9]+) tests failed.*/\1/')
        passed=$((passed + total - fails))
        failed=$((failed + fails))
    elif [ "$rc" -ne 0 ]; then
        failed=$((failed + 1))
    fi
    rm -f "$log"
}
# ccache, when installed, keeps compiled objects between builds (in its default place). Paths
# are hashed relative to the checkout, so another clone of the same sources finds them too.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
fi
configure() { # dir, cmake arguments...
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVIR_WERROR=ON \
        "${launcher[@]}" "$@" >/dev/null
}

echo "== 1/6 sanitized build (address, undefined)"
configure build/asan -DTALVIR_SANITIZE=address,undefined -DTALVIR_BUILD_BENCH=OFF
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build/asan -LE 'realhost|thread'

echo "== 2/6 thread sanitizer build"
configure build/tsan -DTALVIR_SANITIZE=thread -DTALVIR_BUILD_BENCH=OFF
tsan_targets=$(cmake --build build/tsan --target help | sed -n 's/^\(test_threads[^:]*\):.*/\1/p' | sort -u)
if [ -n "$tsan_targets" ]; then
    for t in $tsan_targets; do cmake --build build/tsan -j"$jobs" --target "$t"; done
    TSAN_OPTIONS=halt_on_error=1 run_ctest build/tsan -L thread
fi

echo "== 3/6 release build and real-host tests"
configure build/release
cmake --build build/release -j"$jobs"
run_ctest build/release -L realhost

echo "== 4/6 32-bit compile and link"
# SSE2 arithmetic as in the 64-bit build (no x87 excess precision); the static assertions of the
# host interface check the 32-bit record layout in this compile.
m32="-m32 -msse2 -mfpmath=sse"
configure build/m32 -DTALVIR_CORE_ONLY=ON -DTALVIR_BUILD_TESTS=OFF -DTALVIR_BUILD_BENCH=OFF \
    "-DCMAKE_C_FLAGS=$m32" "-DCMAKE_CXX_FLAGS=$m32" -DCMAKE_SHARED_LINKER_FLAGS=-m32 \
    -DCMAKE_EXE_LINKER_FLAGS=-m32
cmake --build build/m32 -j"$jobs"
echo "32-bit build: OK"

echo "== 5/6 Windows libraries (32- and 64-bit), the 64-bit one under Wine"
windows_started=$(date +%s)
bash scripts/build-windows.sh --tests
run_ctest build/win32
run_ctest build/win64
echo "Windows step: $(($(date +%s) - windows_started)) s"

echo "== 6/6 release packages"
package_started=$(date +%s)
if bash scripts/package.sh; then
    passed=$((passed + 1))
else
    echo "release packages: FAILED"
    failed=$((failed + 1))
fi
echo "Package step: $(($(date +%s) - package_started)) s"

# ---- fuzz smoke: the tuning file reader (about 30 s), the hostile VST 2, LV2, CLAP and VST3 hosts and the program and bank file reader (about 20 s each) under libFuzzer ----
mkdir -p build
fuzz_smoke() { # title, seconds, target, log
    echo "== fuzz smoke: $1"
    if bash fuzz/run.sh "$2" "$3" >"$4" 2>&1; then
        grep -E 'stat::number_of_executed_units' "$4" || true
        echo "fuzz smoke ($3): OK"
        passed=$((passed + 1))
    else
        tail -60 "$4"
        echo "fuzz smoke ($3): FAILED (log: $4)"
        failed=$((failed + 1))
    fi
}
fuzz_smoke "tuning file reader" 30 tun build/fuzz-smoke.log
fuzz_smoke "hostile host" 20 host build/fuzz-host-smoke.log
fuzz_smoke "hostile LV2 host" 20 lv2 build/fuzz-lv2-smoke.log
fuzz_smoke "hostile CLAP host" 20 clap build/fuzz-clap-smoke.log
fuzz_smoke "program and bank file reader" 20 preset build/fuzz-preset-smoke.log
fuzz_smoke "hostile VST3 host" 20 vst3 build/fuzz-vst3-smoke.log
# ---- end of fuzz smoke ----

echo
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
