#!/usr/bin/env bash
# Our Windows host under Wine on Talvir.clap (or the Talvir.vst3 bundle) against the same host
# on Talvir.dll: the same samples bit for bit for the same notes, controllers, parameters,
# programs, tuning, rates and blocks, and the plug-in's 38 parameters listed through its format.
#   compare_clap_with_dll.sh WINE_RUN talvir-host.exe Talvir.dll Talvir.clap|Talvir.vst3 WORK_DIR
set -uo pipefail
wine=$1 windowsHost=$2 dll=$3 plugin=$4 work=$5
format=CLAP
[[ $plugin == *.vst3 ]] && format=VST3
here=$(cd "$(dirname "$0")" && pwd)
data=$(cd "$here/../render_tool/data" && pwd)
mkdir -p "$work"
failed=0
onWindows() { "$wine" "$windowsHost" "$@" | tr -d '\r'; }

onWindows info "Z:$plugin" >"$work/info-plugin.txt" 2>&1
if grep -q '^parameters (38):' "$work/info-plugin.txt" && grep -q '"Quality"' "$work/info-plugin.txt"; then
    echo "info: 38 parameters through $format"
else
    echo "FAIL: info through $format:"; head -40 "$work/info-plugin.txt"; failed=1
fi

# name | render arguments ({data} is the test data folder)
cases=(
    "two-notes|--note 57:0.1:1.0:100 --note 64:0.4:0.6:1 --length 1.5"
    "preset4-high-48k|--program 4 --quality high --rate 48000 --excite impulse --note 60:0:1 --length 1.2"
    "program-changes-small-blocks|--program-at 0.0:2 --note 55:0:0.6 --program-at 0.5:6 --note 59:0.55:0.5 --block 100 --excite sine:220 --length 1.2"
    "params-tuning|--program 2 --param Reso.=0.9 --param 22=0.3 --note 62:0:1 --tuning {data}/quarter_tone.tun --length 1.2"
    "controllers-cut-blocks|--note 60:0:1 --note 64:0.05:0.3 --cc 0.2:64:127 --cc 0.3:1:90 --cc 0.35:105:40 --cc 0.5:64:0 --cc 0.6:123:0 --block 333 --length 1.2"
)
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    arguments=${entry#*|}
    arguments=${arguments//\{data\}/Z:$data}
    # shellcheck disable=SC2086
    if ! onWindows render "Z:$dll" $arguments -o "Z:$work/$name-dll.wav" >"$work/$name-dll.log" 2>&1 ||
        ! onWindows render "Z:$plugin" $arguments -o "Z:$work/$name-plugin.wav" >"$work/$name-plugin.log" 2>&1; then
        echo "FAIL: $name: a render failed"; cat "$work/$name-dll.log" "$work/$name-plugin.log"; failed=1
        continue
    fi
    if result=$(python3 "$here/wav_data_compare.py" "$work/$name-dll.wav" "$work/$name-plugin.wav"); then
        echo "render $name: $result"
    else
        echo "FAIL: render $name: $result"
        failed=1
    fi
done
[ $failed -eq 0 ] && echo "$(basename "$plugin") sounds as Talvir.dll under Wine"
exit $failed
