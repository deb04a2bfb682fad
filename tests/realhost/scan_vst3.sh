#!/usr/bin/env bash
# scan_vst3.sh Talvir.vst3: Ardour's out-of-process VST3 scanner reads the bundle from a folder
# of plug-ins, as the host does for the folders it searches, and what it recorded in its cache
# is checked: the class id (the one moduleinfo.json names), name, vendor, version, category,
# audio inputs and outputs, the MIDI input.
set -u
bundle="$(readlink -f "$1")"
scanner="${ARDOUR_VST3_SCANNER:-$(dpkg -L ardour 2>/dev/null | grep -m1 '/ardour-vst3-scanner$')}"
if [ -z "$scanner" ] || [ ! -x "$scanner" ]; then
    echo "realhost: Ardour's VST3 scanner is not installed (package ardour)" >&2
    exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/vst3"
cp -r "$bundle" "$work/vst3/Talvir.vst3"

XDG_CACHE_HOME="$work/cache" LD_LIBRARY_PATH="$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    timeout -k 5 120 "$scanner" -v -f "$work/vst3/Talvir.vst3" >"$work/scan.log" 2>&1
# The scanner writes <sha1 of the bundle's path>.v3i; its exit code says nothing.
file=$(ls "$work"/cache/ardour*/vst/*.v3i 2>/dev/null | head -1)
if [ -z "$file" ]; then
    echo "realhost: the scanner wrote no cache entry; its output:" >&2
    sed 's/^/  | /' "$work/scan.log" >&2
    exit 1
fi
python3 - "$file" "$work/vst3/Talvir.vst3/Contents/Resources/moduleinfo.json" <<'PY'
import json
import sys
import xml.etree.ElementTree as ET

infos = list(ET.parse(sys.argv[1]).getroot().iter("VST3Info"))
if len(infos) != 1:
    sys.exit("realhost: expected one plug-in, found %d" % len(infos))
info = infos[0]
module = json.load(open(sys.argv[2]))
expected = {
    "uid": module["Classes"][0]["CID"],
    "name": "Talvir",
    "vendor": "Orvedal Sound Works",
    "version": module["Version"],
    "n_inputs": "2",
    "n_outputs": "2",
    "n_aux_inputs": "0",
    "n_midi_inputs": "1",
    "n_midi_outputs": "0",
}
failed = False
for key, want in expected.items():
    got = info.get(key)
    print("realhost: %-20s %s" % (key, got))
    if got != want:
        print("realhost: %s is %r, expected %r" % (key, got, want))
        failed = True
# The host files it as an instrument that also takes audio, as the VST 2 library presents itself.
category = info.get("category", "").split("|")
print("realhost: %-20s %s" % ("category", "|".join(category)))
if "Instrument" not in category or "Fx" not in category:
    print("realhost: category %r lacks Fx or Instrument" % category)
    failed = True
sys.exit(1 if failed else 0)
PY
