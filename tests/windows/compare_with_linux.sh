#!/usr/bin/env bash
# Our host built for Windows, under Wine, on the Windows library against our Linux host on the
# Linux library: the same identity, parameter and program listing, and for the same notes the
# same samples bit for bit (same arithmetic: SSE2, no contraction, the same source; pow, exp,
# sin and the like come from each system's C library and must round alike for this to hold).
#   compare_with_linux.sh WINE_RUN talvir-host.exe Talvir.dll LINUX_HOST Talvir.so WORK_DIR
set -uo pipefail
wine=$1 windowsHost=$2 dll=$3 linuxHost=$4 library=$5 work=$6
here=$(cd "$(dirname "$0")" && pwd)
data=$(cd "$here/../render_tool/data" && pwd)
if [ ! -x "$linuxHost" ] || [ ! -f "$library" ]; then
    echo "FAIL: no Linux build to compare with ($linuxHost, $library): build it first"
    exit 1
fi
mkdir -p "$work"
failed=0

# Under Wine the drive Z: is the Unix root.
onWindows() { "$wine" "$windowsHost" "$@" | tr -d '\r'; }

# A sanitized Linux build may serve as the reference: its leak checker trips over the loaded
# library's thread-local block at exit (not a leak).
export ASAN_OPTIONS=detect_leaks=0
if ! "$linuxHost" info "$library" >"$work/info-linux.txt" 2>&1; then
    echo "FAIL: the Linux listing failed"; cat "$work/info-linux.txt"; failed=1
elif diff "$work/info-linux.txt" <(onWindows info "Z:$dll") >"$work/info.diff"; then
    echo "info: the same listing"
else
    echo "FAIL: info listings differ:"
    head -40 "$work/info.diff"
    failed=1
fi

# name | render arguments ({data} is the test data folder)
cases=(
    "two-notes|--note 57:0.1:1.5:100 --note 64:0.6:1.0 --length 2.5"
    "preset4-high-48k|--program 4 --quality high --rate 48000 --excite impulse --note 60:0:1 --note 67:0.2:0.8 --length 2"
    "eight-voices|--program 0 --param Polyphony=1 --note 48:0:1 --note 52:0:1 --note 55:0:1 --note 59:0:1 --note 62:0.1:1 --note 65:0.1:1 --note 69:0.1:1 --note 72:0.1:1 --length 1.5"
    "sine-small-blocks|--program 7 --excite sine:220 --block 100 --note 55:0:1 --note 59:0.05:1 --note 62:0.1:1 --length 1.5"
    "preset-tour-normal|--program-at 0.0:0 --note 48:0.05:0.4 --program-at 0.5:1 --note 51:0.55:0.4 --program-at 1.0:2 --note 54:1.05:0.4 --program-at 1.5:3 --note 57:1.55:0.4 --program-at 2.0:4 --note 60:2.05:0.4 --program-at 2.5:5 --note 63:2.55:0.4 --program-at 3.0:6 --note 66:3.05:0.4 --program-at 3.5:7 --note 69:3.55:0.4 --length 4.5"
    "preset-tour-high|--quality high --program-at 0.0:0 --note 48:0.05:0.4 --program-at 0.5:1 --note 51:0.55:0.4 --program-at 1.0:2 --note 54:1.05:0.4 --program-at 1.5:3 --note 57:1.55:0.4 --program-at 2.0:4 --note 60:2.05:0.4 --program-at 2.5:5 --note 63:2.55:0.4 --program-at 3.0:6 --note 66:3.05:0.4 --program-at 3.5:7 --note 69:3.55:0.4 --length 4.5"
    "tuning-file|--program 2 --note 62:0:1 --note 66:0.3:1 --tuning {data}/quarter_tone.tun --length 1.5"
)
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    arguments=${entry#*|}
    linuxArguments=${arguments//\{data\}/$data}
    windowsArguments=${arguments//\{data\}/Z:$data}
    # shellcheck disable=SC2086
    if ! "$linuxHost" render "$library" $linuxArguments -o "$work/$name-linux.wav" >"$work/$name-linux.log" 2>&1; then
        echo "FAIL: $name: the Linux render failed"; cat "$work/$name-linux.log"; failed=1; continue
    fi
    # shellcheck disable=SC2086
    if ! onWindows render "Z:$dll" $windowsArguments -o "Z:$work/$name-windows.wav" >"$work/$name-windows.log" 2>&1; then
        echo "FAIL: $name: the Windows render failed"; cat "$work/$name-windows.log"; failed=1; continue
    fi
    if result=$(python3 "$here/wav_data_compare.py" "$work/$name-linux.wav" "$work/$name-windows.wav"); then
        echo "render $name: $result"
    else
        echo "FAIL: render $name: $result"
        failed=1
    fi
done
[ $failed -eq 0 ] && echo "Windows library matches the Linux library"
exit $failed
