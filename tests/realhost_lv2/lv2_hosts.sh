#!/usr/bin/env bash
# lv2_hosts.sh Talvir.lv2
# LV2's reference hosts load the bundle: jalv runs it as a JACK client on jackd's dummy
# driver (a private server, no sound card) and lv2bench runs it for ten seconds of audio.
# Exit 0 passed, 1 failed, 77 jalv, jackd or lv2bench is not installed.
set -u
[ $# -eq 1 ] || { echo "usage: $0 Talvir.lv2" >&2; exit 2; }
for tool in jalv jackd lv2bench; do
    command -v "$tool" >/dev/null || { echo "lv2_hosts: $tool is not installed: skipped"; exit 77; }
done
uri="http://www.talvir.example/plugins/talvir"
work="$(mktemp -d)"
server="talvir-lv2-$$"
jack_pid=""
cleanup() {
    [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/lv2"
cp -r "$1" "$work/lv2/Talvir.lv2"
export LV2_PATH="$work/lv2" JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1

jackd -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack_pid=$!
# The server takes clients once it has loaded its driver (30 s at most on a busy machine).
for _ in $(seq 300); do
    grep -q '^creating dummy driver' "$work/jackd.log" && break
    kill -0 "$jack_pid" 2>/dev/null || break
    sleep 0.1
done
# jalv reads commands from its input: once it runs the plug-in, keep it open for three seconds
# of processing and a change of the volume, then quit.
# shellcheck disable=SC2094 # the feeder reads what jalv has written so far
(
    for _ in $(seq 300); do
        grep -q '^Block length' "$work/jalv.log" 2>/dev/null && break
        sleep 0.1
    done
    sleep 3
    echo "volume = 0.5"
    sleep 1
) | timeout -k 5 60 stdbuf -oL jalv -n talvir-test -c volume=0.7 "$uri" >"$work/jalv.log" 2>&1
status=$?
if ! grep -q "^Plugin: *$uri" "$work/jalv.log" || ! grep -q "^Block length: *256" "$work/jalv.log" ||
    ! grep -q "^volume = 0.7" "$work/jalv.log" || [ "$status" -ne 0 ]; then
    echo "lv2_hosts: FAILED: jalv (exit $status):"
    cat "$work/jalv.log" "$work/jackd.log"
    exit 1
fi
echo "lv2_hosts: jalv ran the plug-in on jackd's dummy driver"

bench="$(timeout -k 5 120 lv2bench -b 512 -n 480000 "$uri" 2>&1)"
if ! grep -qE "^[0-9.]+ $uri" <<<"$bench"; then
    echo "lv2_hosts: FAILED: lv2bench: $bench"
    exit 1
fi
echo "lv2_hosts: lv2bench: ${bench%% *} s for 480000 frames (10 s of audio)"
