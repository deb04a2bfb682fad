#!/usr/bin/env bash
# realhost_render.sh PLUGIN.so|Talvir.lv2|Talvir.vst3 PITCH_CHECK
# Ardour (Debian package "ardour"), headless on its Dummy backend, plays three notes through
# the library with a noise burst into its inputs at each note-on, then two notes shorter than
# a processing block, exports the master bus, and PITCH_CHECK verifies the length of the
# export, that each long note rings at its pitch and that nothing sounds once the short notes
# have ended (release time 0: a note that hung would ring on). With REALHOST_RENDER_KEEP set,
# the export is copied to that file; REALHOST_RENDER_PARAMS adds settings (I=V,...).
# Exit 0 passed, 1 failed, 77 Ardour is not installed.
set -u
[ $# -eq 2 ] || { echo "usage: $0 PLUGIN.so|Talvir.lv2|Talvir.vst3 PITCH_CHECK" >&2; exit 2; }
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
plugin="$(readlink -f "$1")"
pitch_check="$(readlink -f "$2")"

rate=48000
block=1024
length=4.0
# on:off:note (seconds); notes apart so that one note's tail does not blur the next
notes="0.1:0.9:57 1.2:2.0:64 2.4:3.2:69"
# Notes shorter than a block: the first lies inside one block, the second's note-off falls in
# the next block. After each, a window that must stay silent.
short_notes="3.4:3.405:60 3.6:3.6085:64"
silent_windows="3.42:3.58 3.63:3.98"
# Release 0, LFO A and B amplitudes 0, Detune B 0, warp LFO amplitude 0: steady pitches
params="2=0,7=0,17=0,12=0,24=0${REALHOST_RENDER_PARAMS:+,$REALHOST_RENDER_PARAMS}"
tries=3

scanner="$(dpkg -L ardour 2>/dev/null | grep -m1 '/ardour-vst-scanner$')"
vst3_scanner="$(dpkg -L ardour 2>/dev/null | grep -m1 '/ardour-vst3-scanner$')"
session_tool="$(dpkg -L ardour 2>/dev/null | grep -m1 -E '/bin/ardour[0-9]+-lua$')"
if [ -z "$scanner" ] || [ -z "$session_tool" ]; then
    echo "realhost_render: Ardour is not installed (apt-get install ardour): skipped"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plugins" "$work/cache" "$work/out" "$work/config/ardour7/scripts" \
    "$work/config/ardour7/export"
if [[ $plugin == *.lv2 ]]; then
    # An LV2 bundle: the host finds it on LV2_PATH by its URI, without a scan.
    cp -r "$plugin" "$work/plugins/Talvir.lv2"
    plugin_type=LV2
    uid="http://www.talvir.example/plugins/talvir"
    # A VST 2 instance starts on its first program, an LV2 one on the ports' defaults (Init):
    # the first factory preset's values first, then the steady-pitch settings.
    preset=$(awk '/preset0>/ { on = 1 } on && match($0, /pset:value [0-9.]+/) { printf "%d=%s,", n++, substr($0, RSTART + 11, RLENGTH - 11) } on && / \.$/ { exit }' \
        "$plugin/presets.ttl")
    params="$preset$params"
elif [[ $plugin == *.vst3 ]]; then
    # A VST3 bundle: the host finds it in a folder on VST3_PATH, by the class id its own
    # scanner recorded (the session tool only reads the scanner's cache).
    cp -r "$plugin" "$work/plugins/Talvir.vst3"
    plugin_type=VST3
    # The host ignores a scan result that is not newer than the bundle it describes.
    find "$work/plugins/Talvir.vst3" -exec touch -d '-1 minute' {} +
    XDG_CACHE_HOME="$work/cache" LD_LIBRARY_PATH="$(dirname "$vst3_scanner")" \
        timeout -k 5 60 "$vst3_scanner" -f "$work/plugins/Talvir.vst3" >"$work/scan.log" 2>&1
    cache="$(ls "$work"/cache/ardour*/vst/*.v3i 2>/dev/null | head -1)"
    uid="$(sed -n 's/.*<VST3Info[^>]* uid="\([0-9A-F]*\)".*/\1/p' "$cache" 2>/dev/null | head -1)"
    if [ -z "$uid" ]; then
        echo "realhost_render: FAILED: the host could not scan the bundle"
        cat "$work/scan.log"
        exit 1
    fi
    echo "realhost_render: scanned, class id $uid"
else
    cp "$plugin" "$work/plugins/Talvir.so"
    plugin_type=LXVST
    # The host ignores a scan result that is not newer than the library it describes.
    touch -d '-1 minute' "$work/plugins/Talvir.so"

    # 1. Scan: Ardour's session tool only reads the scanner's cache.
    XDG_CACHE_HOME="$work/cache" LD_LIBRARY_PATH="$(dirname "$scanner")" \
        timeout -k 5 60 "$scanner" -f "$work/plugins/Talvir.so" >"$work/scan.log" 2>&1
    cache="$(ls "$work"/cache/ardour*/vst/*.v2i 2>/dev/null | head -1)"
    uid="$(sed -n 's/.*<VST2Info[^>]* id="\([-0-9]*\)".*/\1/p' "$cache" 2>/dev/null | head -1)"
    if [ -z "$uid" ]; then
        echo "realhost_render: FAILED: the host could not scan the library"
        cat "$work/scan.log"
        exit 1
    fi
    echo "realhost_render: scanned, unique id $uid"
fi

# 2. The stimulus with the notes in samples, the export format, the session.
notes_lua=""
windows=()
for n in $notes $short_notes; do
    IFS=: read -r on off key <<<"$n"
    notes_lua+="$(awk -v a="$on" -v b="$off" -v k="$key" -v r="$rate" \
        'BEGIN { printf "{%d,%d,%d,100},", int(a * r + 0.5), int(b * r + 0.5), k }')"
done
for n in $notes; do
    IFS=: read -r on off key <<<"$n"
    windows+=("$(awk -v a="$on" -v b="$off" -v k="$key" \
        'BEGIN { printf "%.3f:%.3f:%.4f", a + 0.15, b - 0.05, 440 * 2 ^ ((k - 69) / 12) }')")
done
for w in $silent_windows; do
    windows+=("$w:0")
done
burst=$((rate / 200))
sed -e "s|@NOTES@|$notes_lua|" -e "s|@GAIN@|0.5|" -e "s|@BURST@|$burst|" \
    "$here/stimulus.lua.in" >"$work/config/ardour7/scripts/talvir_stimulus.lua"
# The host's export format file; its root element is the host's own name for a format.
format_tag="ExportFormatSpec"
format_tag="${format_tag}ification"
sed "s|@FORMAT_TAG@|$format_tag|" "$here/talvir-float32.format.in" >"$work/config/ardour7/export/talvir-float32.format"
cp "$here/talvir-float32.preset" "$work/config/ardour7/export/"
frames=$(awk -v l="$length" -v r="$rate" 'BEGIN { print int(l * r + 0.5) }')

run_host() { # phase, log
    env XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
        LXVST_PATH="$work/plugins" LV2_PATH="$work/plugins" VST3_PATH="$work/plugins" \
        TALVIR_PLUGIN_TYPE="$plugin_type" \
        TALVIR_PHASE="$1" TALVIR_SESSION_DIR="$work/session" \
        TALVIR_OUT_DIR="$work/out" TALVIR_PLUGIN_ID="$uid" TALVIR_RATE="$rate" \
        TALVIR_BLOCK="$block" TALVIR_LENGTH="$frames" TALVIR_PARAMS="$params" \
        TALVIR_EXPORT_PRESET="9b2e6f14-7a3c-4d51-8e0f-c6a1b4d83f27" \
        "$session_tool" "$here/session.lua" </dev/null >"$2" 2>&1 &
    local pid=$! waited=0
    # The host normally needs seconds; one that has not ended in 300 s hangs: its threads'
    # stacks go to its log (when gdb is installed) before it is stopped.
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 300 ]; do
        sleep 1
        waited=$((waited + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "realhost_render: the host did not end the $1 phase in 300 s" | tee -a "$2"
        if command -v gdb >/dev/null; then
            gdb -batch -p "$pid" -ex "thread apply all bt" >>"$2" 2>&1 </dev/null
        fi
        kill -9 "$pid" 2>/dev/null
    fi
    wait "$pid"
}

# 3. Build, then export; Ardour 7.3 sometimes crashes on export: up to three attempts each.
for phase in build export; do
    ok=0
    for try in $(seq "$tries"); do
        [ "$phase" = build ] && rm -rf "$work/session"
        rm -f "$work"/out/*
        run_host "$phase" "$work/$phase.log"
        if grep -q "^talvir: OK $phase" "$work/$phase.log"; then
            ok=1
            break
        fi
        echo "realhost_render: $phase attempt $try failed; host log:"
        tail -200 "$work/$phase.log"
    done
    grep '^talvir: ' "$work/$phase.log" | sed 's/^/realhost_render: host: /'
    if [ "$ok" != 1 ]; then
        echo "realhost_render: FAILED to $phase; host log:"
        tail -30 "$work/$phase.log"
        exit 1
    fi
done
wav="$(ls "$work"/out/*.wav 2>/dev/null | head -1)"
[ -n "$wav" ] || { echo "realhost_render: FAILED: no exported file"; exit 1; }
[ -n "${REALHOST_RENDER_KEEP:-}" ] && cp "$wav" "$REALHOST_RENDER_KEEP"

# 4. Length, pitches and silence after the short notes.
"$pitch_check" "$wav" "$frames" "${windows[@]}"
