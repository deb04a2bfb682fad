#!/usr/bin/env bash
# Builds Talvir.dll for Windows with Debian's mingw-w64 cross compilers:
#   build/win32/Talvir.dll   32-bit Windows (x86 with SSE2 arithmetic)
#   build/win64/Talvir.dll   64-bit Windows (x86-64)
# next to our command-line host for Windows (tools/talvir-host.exe in each). Installs the cross
# compilers and Wine first when they are missing (run as root on Debian).
# With --tests it also builds the Windows tests; `ctest` in build/win32 and build/win64 runs
# them (the 64-bit ones under wine64; the comparison with Linux needs build/release).
set -euo pipefail
cd "$(dirname "$0")/.."
tests=OFF
if [ "${1:-}" = "--tests" ]; then
    tests=ON
fi
bash scripts/install-deps.sh windows

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
build() { # build directory, toolchain
    cmake -S . -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-$2.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVIR_WERROR=ON -DTALVIR_BUILD_BENCH=OFF \
        -DTALVIR_BUILD_TESTS="$tests" "${launcher[@]}" >/dev/null
    cmake --build "$1" -j"$(nproc)"
}
build build/win32 i686
build build/win64 x86_64
echo "built build/win32/Talvir.dll (32-bit) and build/win64/Talvir.dll (64-bit)"
