#!/usr/bin/env bash
# Runs a Windows program under Wine on a private virtual X display (Xvfb), with a Wine prefix
# of its own (build/wineprefix-display) whose Wine server ends with the display.
#   with_display.sh WINE_RUN PROGRAM.exe ARGUMENTS...
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export TALVIR_WINEPREFIX=$root/build/wineprefix-display
displayFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayFile" >/dev/null 2>&1 &
server=$!
# Up to 30 s: slow to start on a busy machine.
for _ in $(seq 300); do
    [ -s "$displayFile" ] && break
    sleep 0.1
done
display=$(head -1 "$displayFile")
rm -f "$displayFile"
if [ -z "$display" ]; then
    echo "with_display: Xvfb did not start"
    kill "$server" 2>/dev/null
    exit 1
fi
export DISPLAY=:$display
"$@"
status=$?
WINEPREFIX=$TALVIR_WINEPREFIX "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k 2>/dev/null
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
