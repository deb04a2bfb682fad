#!/usr/bin/env bash
# Runs a Windows program under wine64 in the project's own Wine prefix (build/wineprefix,
# or TALVIR_WINEPREFIX), quietly. The first call creates the prefix, once, under a lock, so
# that programs started side by side (ctest -j) do not race to create it.
#   scripts/wine-run.sh PROGRAM.exe ARGUMENTS...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${TALVIR_WINEPREFIX:-$root/build/wineprefix}
export WINEARCH=win64
export WINEDEBUG=-all
# No downloads of the .NET or browser engines when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
if [ ! -x "$wine" ]; then
    echo "wine-run: wine64 is not installed (bash scripts/build-windows.sh installs it)" >&2
    exit 127
fi
mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [ ! -f "$WINEPREFIX/.talvir-ready" ]; then
        started=$(date +%s%N)
        "$wine" wineboot --init >/dev/null 2>&1 || true
        "$wineserver" -w
        touch "$WINEPREFIX/.talvir-ready"
        echo "wine-run: prefix $WINEPREFIX made in $((($(date +%s%N) - started) / 1000000)) ms" >&2
    fi
) 9>"$WINEPREFIX.lock"
exec "$wine" "$@"
