#!/usr/bin/env bash
# realhost_editor.sh PLUGIN.so|Talvir.lv2|Talvir.vst3 PROBE [--dpi DPI] [--host-scale PERCENT]
#                    [--keep DIR]
# Ardour's full GUI (Debian package "ardour") under a private Xvfb, on its Dummy backend, loads
# a session in which the library is a MIDI track's instrument and its own editor window is
# marked open. PROBE checks the window the library creates inside the host's window, drags the
# "Volume" dial and saves and quits the host; then the saved session must hold the new Volume
# (parameter 35) in the instrument's own state (for the LV2 bundle: in the host's saved port,
# which the editor writes through the host; for the VST3 bundle: the value the plug-in reported
# when the host saved).
# With --dpi the X server's resources say Xft.dpi: DPI before the host starts (as a desktop set
# for a high-resolution screen does), and the editor must open at DPI / 96 of its size, drawn at
# that scale. --host-scale sets the host's own interface scaling (its "font scaling"
# preference), which the host draws its windows at and hands to an LV2 user interface as
# ui:scaleFactor; with both the editor must still be scaled once.
# Exit 0 passed, 1 failed, 77 Ardour is not installed.
set -u
keep=""
dpi=""
host_scale=""
args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --keep) keep="$2"; shift 2 ;;
    --dpi) dpi="$2"; shift 2 ;;
    --host-scale) host_scale="$2"; shift 2 ;;
    *) args+=("$1"); shift ;;
    esac
done
if [ ${#args[@]} -ne 2 ]; then
    echo "usage: $0 PLUGIN.so PROBE [--dpi DPI] [--host-scale PERCENT] [--keep DIR]" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
plugin="$(readlink -f "${args[0]}")"
probe="$(readlink -f "${args[1]}")"
tries=3
volume=35

scanner="$(dpkg -L ardour 2>/dev/null | grep -m1 '/ardour-vst-scanner$')"
vst3_scanner="$(dpkg -L ardour 2>/dev/null | grep -m1 '/ardour-vst3-scanner$')"
session_tool="$(dpkg -L ardour 2>/dev/null | grep -m1 -E '/bin/ardour[0-9]+-lua$')"
gui="$(dpkg -L ardour 2>/dev/null | grep -m1 -E '^/usr/bin/ardour[0-9]*$')"
if [ -z "$scanner" ] || [ -z "$session_tool" ] || [ -z "$gui" ]; then
    echo "realhost_editor: Ardour is not installed (apt-get install ardour): skipped"
    exit 77
fi
command -v Xvfb >/dev/null || { echo "realhost_editor: FAILED: Xvfb is missing (package xvfb)"; exit 1; }
screen=1280x800x24
xvfb_options=()
probe_options=()
if [ -n "$dpi" ]; then
    command -v xrdb >/dev/null ||
        { echo "realhost_editor: FAILED: xrdb is missing (package x11-xserver-utils)"; exit 1; }
    # Room for the editor at its scaled size. Without -noreset the server resets when its last
    # client goes, xrdb's own connection included, and forgets the resource.
    screen=2560x1600x24
    xvfb_options=(-noreset)
    probe_options=(--scale "$(awk -v d="$dpi" 'BEGIN { print d / 96 }')")
fi

if [ -n "$keep" ]; then
    rm -rf "$keep" && mkdir -p "$keep" && work="$(readlink -f "$keep")"
else
    work="$(mktemp -d)"
fi
xvfb_pid=""
host_pid=""
stop_host() {
    if [ -n "$host_pid" ] && kill -0 "$host_pid" 2>/dev/null; then
        kill "$host_pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$host_pid" 2>/dev/null
    fi
    [ -n "$host_pid" ] && wait "$host_pid" 2>/dev/null
    host_pid=""
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    xvfb_pid=""
}
passed=0
# The work directory (session, logs, pictures) stays when the test fails.
cleanup() {
    stop_host
    if [ -z "$keep" ] && [ "$passed" = 1 ]; then
        rm -rf "$work"
    elif [ -z "$keep" ]; then
        echo "realhost_editor: work directory kept: $work"
    fi
}
trap cleanup EXIT
mkdir -p "$work/plugins" "$work/cache" "$work/data" "$work/config/ardour7"
host_env=(XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
    LXVST_PATH="$work/plugins" LV2_PATH="$work/plugins" VST3_PATH="$work/plugins")
if [[ $plugin == *.lv2 ]]; then
    # An LV2 bundle: found on LV2_PATH by its URI, without a scan.
    cp -r "$plugin" "$work/plugins/Talvir.lv2"
    host_env+=(TALVIR_PLUGIN_TYPE=LV2)
    uid="http://www.talvir.example/plugins/talvir"
    symbol=volume
    format=LV2
elif [[ $plugin == *.vst3 ]]; then
    # A VST3 bundle: found in a folder on VST3_PATH by the class id the host's scanner read.
    cp -r "$plugin" "$work/plugins/Talvir.vst3"
    # The host ignores a scan result that is not newer than the bundle it describes.
    find "$work/plugins/Talvir.vst3" -exec touch -d '-1 minute' {} +
    host_env+=(TALVIR_PLUGIN_TYPE=VST3)
    symbol=""
    format=VST3
    env XDG_CACHE_HOME="$work/cache" LD_LIBRARY_PATH="$(dirname "$vst3_scanner")" \
        timeout -k 5 60 "$vst3_scanner" -f "$work/plugins/Talvir.vst3" >"$work/scan.log" 2>&1
    cache="$(ls "$work"/cache/ardour*/vst/*.v3i 2>/dev/null | head -1)"
    uid="$(sed -n 's/.*<VST3Info[^>]* uid="\([0-9A-F]*\)".*/\1/p' "$cache" 2>/dev/null | head -1)"
    if [ -z "$uid" ]; then
        echo "realhost_editor: FAILED: the host could not scan the bundle"
        cat "$work/scan.log"
        exit 1
    fi
else
    cp "$plugin" "$work/plugins/Talvir.so"
    # The host ignores a scan result that is not newer than the library it describes.
    touch -d '-1 minute' "$work/plugins/Talvir.so"
    symbol=""
    format=VST

    # 1. Scan: the host only reads the scanner's cache.
    env XDG_CACHE_HOME="$work/cache" LD_LIBRARY_PATH="$(dirname "$scanner")" \
        timeout -k 5 60 "$scanner" -f "$work/plugins/Talvir.so" >"$work/scan.log" 2>&1
    cache="$(ls "$work"/cache/ardour*/vst/*.v2i 2>/dev/null | head -1)"
    uid="$(sed -n 's/.*<VST2Info[^>]* id="\([-0-9]*\)".*/\1/p' "$cache" 2>/dev/null | head -1)"
    if [ -z "$uid" ]; then
        echo "realhost_editor: FAILED: the host could not scan the library"
        cat "$work/scan.log"
        exit 1
    fi
fi

# 2. The session, with the library's editor window marked open, so that the GUI opens it.
for try in $(seq "$tries"); do
    rm -rf "$work/session"
    env "${host_env[@]}" TALVIR_PHASE=build TALVIR_SESSION_DIR="$work/session" \
        TALVIR_PLUGIN_ID="$uid" TALVIR_RATE=48000 TALVIR_STIMULUS=0 \
        timeout -k 5 120 "$session_tool" "$here/../realhost_render/session.lua" </dev/null \
        >"$work/build.log" 2>&1
    grep -q '^talvir: OK build' "$work/build.log" && break
    echo "realhost_editor: session build attempt $try failed"
done
if ! grep -q '^talvir: OK build' "$work/build.log"; then
    echo "realhost_editor: FAILED to build the session; host log:"
    tail -30 "$work/build.log"
    exit 1
fi
route="$(sed -n 's/^talvir: route-id //p' "$work/build.log")"
processor="$(sed -n 's/^talvir: processor-id //p' "$work/build.log")"
session="$work/session/talvir.ardour"
python3 "$here/session_file.py" mark-open "$session" "$route" "$processor" || exit 1
read -r start _ < <(python3 "$here/session_file.py" parameter "$session" "$processor" "$volume" $symbol)
[ -n "${start:-}" ] || { echo "realhost_editor: FAILED: no Volume in the new session"; exit 1; }
echo "realhost_editor: Volume in the new session: $start"
cp -a "$work/session" "$work/session.new"

# 3. A host configuration without the first-run wizard and the audio set-up dialog.
touch "$work/config/ardour7/.a7"
sed "s/@LRU@/$(date +%s)/" "$here/ardour_config.xml.in" >"$work/config/ardour7/config"
if [ -n "$host_scale" ]; then
    # The preference in the host's units: 1024 per percent.
    cat >"$work/config/ardour7/ui_config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <UI>
    <Option name="font-scale" value="$((host_scale * 1024))"/>
  </UI>
</Ardour>
EOF
fi

# 4. Xvfb and the host; the probe checks the editor, drags, saves and quits. A host that does
#    not bring up the editor window is started again.
host_up=0
for try in $(seq "$tries"); do
    rm -rf "$work/session" && cp -a "$work/session.new" "$work/session"
    Xvfb -displayfd 1 -screen 0 "$screen" -nolisten tcp "${xvfb_options[@]}" \
        >"$work/xvfb.display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 300); do [ -s "$work/xvfb.display" ] && break; sleep 0.1; done
    if [ ! -s "$work/xvfb.display" ]; then
        echo "realhost_editor: Xvfb did not start (attempt $try)"
        stop_host
        continue
    fi
    export DISPLAY=":$(head -1 "$work/xvfb.display")"
    if [ -n "$dpi" ] && ! echo "Xft.dpi: $dpi" | xrdb -merge; then
        echo "realhost_editor: xrdb could not set Xft.dpi (attempt $try)"
        stop_host
        continue
    fi
    env "${host_env[@]}" "$gui" --no-splash --no-announcements "$session" </dev/null \
        >"$work/host.log" 2>&1 &
    host_pid=$!
    "$probe" --out "$work" --start-volume "$start" --format "$format" "${probe_options[@]}" |
        tee "$work/probe.log"
    probe_rc=${PIPESTATUS[0]}
    if [ "$probe_rc" != 3 ]; then
        host_up=1
        break
    fi
    echo "realhost_editor: the host did not show the editor (attempt $try); host log:"
    grep -v '^Ardour: \[INFO\]' "$work/host.log" | tail -15 | sed 's/^/  | /'
    stop_host
done
[ "$host_up" = 1 ] || { echo "realhost_editor: FAILED: no editor window in $tries attempts"; exit 1; }
show_host_log() {
    echo "realhost_editor: host log (last 25 lines):"
    grep -v '^Ardour: \[INFO\]' "$work/host.log" | tail -25 | sed 's/^/  | /'
}
if ! grep -q 'asked the host to quit' "$work/probe.log"; then
    stop_host
    echo "realhost_editor: FAILED: the checks ended before the host was asked to save and quit"
    show_host_log
    exit 1
fi
quit=0
for _ in $(seq 600); do
    kill -0 "$host_pid" 2>/dev/null || { quit=1; break; }
    sleep 0.1
done
host_rc=0
if [ "$quit" = 1 ]; then
    wait "$host_pid"
    host_rc=$?
fi
host_pid=""
stop_host
for shot in editor editor-after-drag host-window; do
    [ -f "$work/$shot.ppm" ] && python3 "$here/session_file.py" png "$work/$shot.ppm" "$work/$shot.png"
done
failed=0
if [ "$probe_rc" != 0 ]; then
    failed=1
fi
if [ "$quit" != 1 ]; then
    echo "realhost_editor: FAILED: the host did not quit within 60 s"
    failed=1
elif [ "$host_rc" != 0 ]; then
    echo "realhost_editor: FAILED: the host exited with $host_rc"
    failed=1
fi
if grep -iE 'segmentation|double free|corrupted|abort' "$work/host.log"; then
    echo "realhost_editor: FAILED: the host log reports a crash"
    failed=1
fi

# 5. The Volume as the host saved it: the instrument's own value (asked with getParameter when
#    saving) and the host's control of it (moved by the instrument's automation messages).
expected="$(sed -n 's/^expected-volume //p' "$work/probe.log")"
read -r saved control < <(python3 "$here/session_file.py" parameter "$session" "$processor" "$volume" $symbol)
echo "realhost_editor: Volume in the saved session: instrument ${saved:-?}, host control" \
    "${control:-?} (expected ${expected:-?}, was $start)"
close_to() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(a != "" && b != "" && d < 0.01 && d > -0.01) }'; }
if ! close_to "${saved:-}" "${expected:-}"; then
    echo "realhost_editor: FAILED: the instrument's saved Volume is not the one the drag set"
    failed=1
fi
if ! close_to "${control:-}" "${expected:-}"; then
    echo "realhost_editor: FAILED: the host's Volume control did not follow the drag"
    failed=1
fi
if [ "$failed" != 0 ]; then
    show_host_log
    exit 1
fi
passed=1
echo "realhost_editor: OK"
