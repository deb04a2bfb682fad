#!/usr/bin/env bash
# Builds a fuzz target with libFuzzer, AddressSanitizer and UBSan (bounds checks included) into
# build/fuzz/ and prints the binary's path. Targets:
#   tun   the tuning file readers (.tun, .scl, .kbm; default), from the tuning sources only
#   host  the whole instrument driven through its host record by a hostile host
#   lv2   the LV2 boundary (lv2/, without its user interface) driven by a hostile LV2 host
#   clap  the whole instrument driven through its CLAP boundary by a hostile CLAP host
#   preset  the program and bank file reader (.fxp, .fxb)
#   vst3  the whole instrument driven through its VST3 boundary by a hostile VST3 host
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-tun}
out="$root/build/fuzz"
mkdir -p "$out"
# The .cpp files of the given directories that belong to this platform (none with win32 in
# their name), as the project's own build picks them.
sources() {
    local dir file
    for dir in "$@"; do
        for file in "$root/$dir"/*.cpp; do
            case "$(basename "$file")" in
            *win32*) ;;
            *) echo "$file" ;;
            esac
        done
    done
}
# The release version as text (talvir_version.h), written as the build writes it, for the
# boundaries that report it; $out/generated is on the include path.
write_version_header() {
    mkdir -p "$out/generated"
    local version
    version=$(sed -n 's/^project(Talvir VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
    sed "s/@PROJECT_VERSION@/$version/" "$root/cmake/talvir_version.h.in" \
        >"$out/generated/talvir_version.h"
}
flags=(-std=c++17 -g -ffp-contract=off -fno-omit-frame-pointer
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I"$root")
case "$target" in
tun)
    mapfile -t files < <(sources tuning)
    clang++ "${flags[@]}" -O1 "$root/fuzz/tun_reader_fuzz.cpp" "${files[@]}" \
        -o "$out/tun_reader_fuzz"
    echo "$out/tun_reader_fuzz"
    ;;
host)
    # The instrument without its editor library: the plain editor answers the editor requests.
    mapfile -t files < <(sources host instrument engine tuning toolkit/platform/dialogs)
    clang++ "${flags[@]}" -O2 -fsanitize-coverage-ignorelist="$root/fuzz/host_coverage_ignore.txt" \
        "$root/fuzz/host_fuzz.cpp" "$root/fuzz/host_actions.cpp" "${files[@]}" \
        "$root/cmake/core_editor_factory.cpp" -o "$out/host_fuzz"
    echo "$out/host_fuzz"
    ;;
lv2)
    mapfile -t files < <(sources host instrument engine tuning toolkit/platform/dialogs lv2)
    files=("${files[@]/*_x11.cpp/}")
    clang++ "${flags[@]}" -O2 -fsanitize-coverage-ignorelist="$root/fuzz/host_coverage_ignore.txt" \
        "$root/fuzz/lv2_fuzz.cpp" "${files[@]}" "$root/host/entry/plugin_entry.cpp" \
        "$root/cmake/core_editor_factory.cpp" -o "$out/lv2_fuzz"
    echo "$out/lv2_fuzz"
    ;;
clap)
    # The CLAP boundary over the instrument, with the plain editor; headers from dpf-source.
    mapfile -t files < <(sources clap host instrument engine tuning toolkit/platform/dialogs)
    write_version_header
    clang++ "${flags[@]}" -O2 -fsanitize-coverage-ignorelist="$root/fuzz/host_coverage_ignore.txt" \
        -isystem /usr/share/dpf/distrho/src -I"$out/generated" "$root/fuzz/clap_fuzz.cpp" \
        "${files[@]}" "$root/cmake/core_editor_factory.cpp" -ldl -o "$out/clap_fuzz"
    echo "$out/clap_fuzz"
    ;;
preset)
    clang++ "${flags[@]}" -O1 "$root/fuzz/preset_fuzz.cpp" "$root/instrument/preset_file.cpp" \
        "$root/instrument/preset_file_io.cpp" "$root/instrument/preset_file_posix.cpp" \
        "$root/instrument/programs.cpp" "$root/tuning/regular_file_posix.cpp" \
        -o "$out/preset_fuzz"
    echo "$out/preset_fuzz"
    ;;
vst3)
    # The VST3 boundary over the instrument, with the plain editor and no window system;
    # headers from dpf-source, the release version written as the build writes it.
    mapfile -t files < <(sources vst3 host instrument engine tuning toolkit/platform/dialogs)
    files=("${files[@]/*_x11.cpp/}")
    write_version_header
    clang++ "${flags[@]}" -O2 -fsanitize-coverage-ignorelist="$root/fuzz/host_coverage_ignore.txt" \
        -isystem /usr/share/dpf/distrho/src -I"$out/generated" "$root/fuzz/vst3_fuzz.cpp" \
        "${files[@]}" "$root/cmake/core_editor_factory.cpp" -ldl -o "$out/vst3_fuzz"
    echo "$out/vst3_fuzz"
    ;;
*)
    echo "unknown fuzz target: $target (tun, host, lv2, clap, preset or vst3)" >&2
    exit 2
    ;;
esac
