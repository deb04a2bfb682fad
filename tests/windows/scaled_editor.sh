#!/usr/bin/env bash
# scaled_editor.sh WINE_RUN HOST.exe PLUGIN.dll OUTPUT_DIR
# With the display's DPI at 192 (Wine's LogPixels) in a Wine prefix of its own, our host for
# Windows (per-monitor DPI aware) opens the editor at 200%: 1702 x 622, and its screenshot of
# the window is that size.
set -uo pipefail
[ $# -eq 4 ] || { echo "usage: $0 WINE_RUN HOST.exe PLUGIN.dll OUTPUT_DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
wine_run=$1
export TALVIR_WINEPREFIX=$root/build/wineprefix-dpi192
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
mkdir -p "$4"
shot="$4/editor-dpi192.png"
rm -f "$shot"

displayFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 2048x1024x24 -nolisten tcp 3>"$displayFile" >/dev/null 2>&1 &
server=$!
# Up to 30 s: slow to start on a busy machine.
for _ in $(seq 300); do
    [ -s "$displayFile" ] && break
    sleep 0.1
done
display=$(head -1 "$displayFile")
rm -f "$displayFile"
finish() {
    WINEPREFIX=$TALVIR_WINEPREFIX "$wineserver" -k 2>/dev/null
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
}
trap finish EXIT
[ -n "$display" ] || { echo "scaled_editor: FAILED: Xvfb did not start"; exit 1; }
export DISPLAY=:$display

"$wine_run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f \
    >/dev/null 2>&1 || { echo "scaled_editor: FAILED: cannot set LogPixels"; exit 1; }
# The setting is read when the Wine server starts.
WINEPREFIX=$TALVIR_WINEPREFIX "$wineserver" -k 2>/dev/null
output=$("$wine_run" "$2" editor "Z:$3" --screenshot "Z:$shot" --after 1 2>&1)
echo "$output"
grep -q '^editor open: "Talvir" 1702 x 622' <<<"$output" ||
    { echo "scaled_editor: FAILED: the editor did not open at 1702 x 622"; exit 1; }
size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%d x %d" % struct.unpack(">II", d[16:24]))' "$shot" 2>/dev/null)
[ "$size" = "1702 x 622" ] || { echo "scaled_editor: FAILED: the screenshot is '$size'"; exit 1; }
echo "scaled_editor: passed"
