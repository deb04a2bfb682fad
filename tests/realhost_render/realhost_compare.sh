#!/usr/bin/env bash
# realhost_compare.sh PLUGIN.so Talvir.vst3 PITCH_CHECK
# The same Ardour session (realhost_render.sh: notes, a noise burst into the inputs, parameters
# set through the host) rendered through the VST 2 library and through the VST3 bundle: the
# exported master bus, 32-bit float samples after the host's own mixing, must be equal bit for
# bit, as both formats hand the host the same samples.
# Exit 0 passed, 1 failed, 77 Ardour is not installed.
set -u
[ $# -eq 3 ] || { echo "usage: $0 PLUGIN.so Talvir.vst3 PITCH_CHECK" >&2; exit 2; }
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The instrument seeds its random pan and random bodies from the samples it has played since
# it started, and the host runs it for a time of its own before the export: Random Pan 0 and
# two fixed body types make two sessions comparable.
export REALHOST_RENDER_PARAMS="31=0,25=0,26=0"
for format in vst2 vst3; do
    plugin="$1"
    [ "$format" = vst3 ] && plugin="$2"
    REALHOST_RENDER_KEEP="$work/$format.wav" bash "$here/realhost_render.sh" "$plugin" "$3" \
        >"$work/$format.log" 2>&1
    status=$?
    sed "s/^/realhost_compare: $format: /" "$work/$format.log"
    [ "$status" -eq 0 ] || exit "$status"
done
python3 - "$work/vst2.wav" "$work/vst3.wav" <<'PY'
import struct
import sys

def samples(path):
    data = open(path, "rb").read()
    at = data.find(b"data")
    size = struct.unpack("<I", data[at + 4:at + 8])[0]
    body = data[at + 8:at + 8 + size]
    return struct.unpack("<%df" % (len(body) // 4), body)

vst2, vst3 = samples(sys.argv[1]), samples(sys.argv[2])
differing = sum(1 for a, b in zip(vst2, vst3) if struct.pack("<f", a) != struct.pack("<f", b))
largest = max((abs(a - b) for a, b in zip(vst2, vst3)), default=0.0)
peak = max((abs(a) for a in vst2), default=0.0)
print("realhost_compare: %d samples each (VST 2 %d), peak %.4f, %d differ, largest difference %g"
      % (len(vst3), len(vst2), peak, differing, largest))
sys.exit(0 if len(vst2) == len(vst3) and differing == 0 and peak > 0.01 else 1)
PY
