#!/usr/bin/env bash
# Fuzzes a target for the given number of seconds (default 30), starting from its seed corpus
# fuzz/corpus/<target>/ and, for the host target, the kept findings fuzz/regressions/host/.
# New inputs go to build/fuzz/, never into the seeds; a crash leaves its input in build/fuzz/
# and makes the script fail. Targets (see build.sh): tun (default; seeds fuzz/corpus/tun/ and
# fuzz/corpus/scala/), host, lv2, clap, vst3.
#   fuzz/run.sh [SECONDS] [TARGET]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
target=${2:-tun}
binary=$(bash "$root/fuzz/build.sh" "$target" | tail -1)
cd "$root/build/fuzz"
# Every input is written to a file: memory-backed storage makes that many times faster.
if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
case "$target" in
tun)
    work="$root/build/fuzz/corpus"
    mkdir -p "$work"
    "$binary" -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
        "$work" "$root/fuzz/corpus/tun" "$root/fuzz/corpus/scala"
    ;;
host)
    work="$root/build/fuzz/corpus-host"
    mkdir -p "$work"
    "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 "$work" "$root/fuzz/corpus/host" "$root/fuzz/regressions/host"
    ;;
lv2)
    work="$root/build/fuzz/corpus-lv2"
    mkdir -p "$work"
    "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 "$work"
    ;;
clap)
    work="$root/build/fuzz/corpus-clap"
    mkdir -p "$work"
    "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 "$work" "$root/fuzz/corpus/clap"
    ;;
vst3)
    work="$root/build/fuzz/corpus-vst3"
    mkdir -p "$work"
    "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 "$work" "$root/fuzz/corpus/vst3"
    ;;
esac
