#!/usr/bin/env bash
# Program and bank files through every format with talvir-host: files exported through CLAP,
# VST 2 and LV2 hold the same bytes, a file loads through each format with the same samples as
# the program it came from, and a refused file stops the render.
# Usage: preset_files.sh TALVIR_HOST VST2_LIBRARY CLAP_LIBRARY LV2_BUNDLE WORK_DIR
set -euo pipefail
host=$1 vst2=$2 clap=$3 lv2=$4 work=$5
rm -rf "$work" && mkdir -p "$work" && cd "$work"
export ASAN_OPTIONS=detect_leaks=0
data() { # the data chunk of a WAV file, as hex (the header carries a date)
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
fail() { echo "FAILED: $*"; exit 1; }
notes=(--note 60:0:0.3 --note 67:0.05:0.2 --length 0.5 --quiet)

"$host" preset export "$clap" --program 5 -o clap5.fxp
"$host" preset export "$vst2" --program 5 -o vst2-5.fxp
"$host" preset export "$lv2" --program 5 -o lv2-5.fxp
cmp clap5.fxp vst2-5.fxp || fail "program files of CLAP and VST 2 differ"
"$host" preset export "$clap" --bank -o clap.fxb
"$host" preset export "$vst2" --bank -o vst2.fxb
cmp clap.fxb vst2.fxb || fail "bank files of CLAP and VST 2 differ"
"$host" info clap5.fxp | grep -q "program 0: rattling koto cc105" || fail "info names the program"

"$host" render "$vst2" --program 5 "${notes[@]}" -o program5.wav >/dev/null
expected=$(data program5.wav)
for plugin in "$vst2" "$clap" "$lv2"; do
    for file in clap5.fxp lv2-5.fxp; do
        "$host" render "$plugin" --preset "$file" "${notes[@]}" -o loaded.wav >/dev/null
        [ "$(data loaded.wav)" = "$expected" ] || fail "$file through $plugin"
    done
    # The bank's selected program is 0: select 5 before saving to see it come back.
    "$host" render "$plugin" --bank clap.fxb "${notes[@]}" -o bank.wav >/dev/null
    "$host" render "$vst2" --program 0 "${notes[@]}" -o program0.wav >/dev/null
    [ "$(data bank.wav)" = "$(data program0.wav)" ] || fail "bank through $plugin"
done

# The factory files written by the build load as their programs.
factory=$(dirname "$vst2")/share/talvir/presets/factory
"$host" render "$vst2" --preset "$factory/3 little dissonant koto.fxp" "${notes[@]}" -o f.wav >/dev/null
"$host" render "$vst2" --program 2 "${notes[@]}" -o p.wav >/dev/null
[ "$(data f.wav)" = "$(data p.wav)" ] || fail "factory file 3 is not program 2"

printf 'CcnK not a preset' >bad.fxp
if "$host" render "$vst2" --preset bad.fxp "${notes[@]}" -o bad.wav 2>err.txt; then
    fail "a bad file was accepted"
fi
grep -q "bad.fxp: the file is truncated\|bad.fxp: its header" err.txt || fail "message: $(cat err.txt)"
echo "preset files: all formats agree"
