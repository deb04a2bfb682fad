#!/usr/bin/env bash
# Renders the same notes through the VST 2 library and through the LV2 bundle with
# talvir-host and compares the samples bit for bit (the WAV headers carry a date: only the
# data chunks are compared).
# Usage: same_sound.sh TALVIR_HOST VST2_LIBRARY LV2_BUNDLE SOURCE_DIR WORK_DIR
set -euo pipefail
host=$1 library=$2 bundle=$3 source=$4 work=$5
mkdir -p "$work"
tunings=$source/tests/tuning/data
# name | options (blocks cut short by the length, notes shorter than a block, program
# changes, parameters, rates, tuning files, steady input and high-quality rendering)
cases=(
    "default|--note 60:0:0.8 --note 64:0.3:0.001 --length 1"
    "short-blocks|--note 48:0:0.5 --note 55:0.01:0.0005 --block 37 --length 0.777"
    "preset-switches|--program 0 --note 57:0:0.8 --length 0.5"
    "preset-48k|--program 3 --note 50:0:0.6 --note 57:0.2:0.4 --rate 48000 --block 100 --length 1"
    "params-switch|--program 6 --param 22=0.3 --param Volume=0.8 --program-at 0.4:2 --note 62:0:0.9 --block 1000 --length 1.2"
    "tuning|--program 2 --tuning $tunings/vaz2001_7-C-Al-Farabis.tun --param 3=0.2 --note 62:0:0.6 --note 69:0.1:0.3 --length 1"
    "tuning-sine-high|--program 9 --tuning $tunings/scaleworkshop_anamark.v2.tun --quality high --excite sine --note 45:0:0.5 --block 1 --length 0.2"
)
data() { # the bytes of a WAV file's data chunk, as hex
    python3 -c '
import sys
b = open(sys.argv[1], "rb").read()
i = 12
while i < len(b):
    n = int.from_bytes(b[i + 4:i + 8], "little")
    if b[i:i + 4] == b"data":
        sys.stdout.write(b[i + 8:i + 8 + n].hex())
        break
    i += 8 + n + (n & 1)
' "$1"
}
failed=0
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    read -r -a options <<<"${entry#*|}"
    "$host" render "$library" "${options[@]}" --quiet -o "$work/$name-vst2.wav" >"$work/$name-vst2.txt"
    "$host" render "$bundle" "${options[@]}" --quiet -o "$work/$name-lv2.wav" >"$work/$name-lv2.txt"
    a=$(data "$work/$name-vst2.wav")
    b=$(data "$work/$name-lv2.wav")
    if [ -z "$a" ] || [ "$a" != "$b" ]; then
        echo "DIFFERENT: $name"
        failed=1
    elif ! grep -q 'peak [0-9.]*[1-9]' "$work/$name-vst2.txt"; then
        echo "SILENT: $name (the comparison proves nothing)"
        failed=1
    else
        echo "same: $name"
    fi
done
exit $failed
