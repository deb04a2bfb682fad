#!/usr/bin/env bash
# Checks the release that scripts/package.sh wrote to dist/ (run as root on Debian; it installs
# and removes the package on this machine):
#   - SHA256SUMS matches the three files;
#   - lintian finds no error in the .deb (its warnings are listed);
#   - the .deb, the tar.gz and the zip hold the VST3 bundle (with its moduleinfo.json) wherever
#     the builds made one;
#   - dpkg -i installs it; Ardour finds Talvir in /usr/lib/vst on its own search path, lv2ls
#     lists it when the package has the LV2 bundle, /usr/bin/talvir-host --version prints the
#     version, the installed VST3 bundle renders the same samples as the build tree's VST 2
#     library; dpkg -r removes it and leaves nothing of it behind;
#   - the tar.gz and the zip unpacked into empty folders: every plug-in in them loads in our host
#     (the 64-bit Windows ones under Wine; the 32-bit ones are checked from outside, our machines
#     run no 32-bit code) and renders the same samples, bit for bit, as the build tree's VST 2
#     library in build/release.
#   check-package.sh VERSION
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$(pwd)
version=${1:?usage: check-package.sh VERSION}
deb=dist/talvir_${version}_amd64.deb
linux=talvir-$version-linux-x86_64
windows=talvir-$version-windows
work=$root/build/package-check
rm -rf "$work"
mkdir -p "$work"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
pass() { echo "ok: $*"; }

for file in "$deb" "dist/$linux.tar.gz" "dist/$windows.zip" dist/SHA256SUMS; do
    if [ ! -f "$file" ]; then
        echo "FAIL: $file is missing: run scripts/package.sh"
        exit 1
    fi
done

# ---- sums ----
if (cd dist && sha256sum --check --quiet SHA256SUMS); then
    pass "SHA256SUMS matches $(wc -l <dist/SHA256SUMS) files"
else
    fail "SHA256SUMS does not match dist/"
fi

# ---- lintian ----
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
grep -E '^W: ' "$work/lintian.log" | sed 's/^/lintian warning: /'
if grep -qE '^E: ' "$work/lintian.log"; then
    grep -E '^E: ' "$work/lintian.log" | sed 's/^/lintian error: /'
    fail "lintian reports errors in $deb"
elif ! grep -qvE '^(W|I|N|P|X|O): |^$|running with root privileges' "$work/lintian.log"; then
    pass "lintian: no errors ($(grep -c '^W: ' "$work/lintian.log") warnings)"
else
    cat "$work/lintian.log"
    fail "lintian did not run cleanly"
fi

# One render of the build tree's VST 2 library is the reference for every plug-in installed
# or unpacked.
render=(--program 3 --note 57:0.1:0.8:100 --note 64:0.4:0.8 --note 69:0.5:0.6:90 --length 1.5)
reference=$work/reference.wav
if ! build/release/tools/talvir-host render build/release/Talvir.so "${render[@]}" -o "$reference" \
    >"$work/reference.log" 2>&1; then
    cat "$work/reference.log"
    fail "the build tree's render failed"
fi
sameSamples() { # label, rendered WAV
    local result
    if result=$(python3 tests/windows/wav_data_compare.py "$reference" "$2"); then
        pass "$1: $result"
    else
        fail "$1 renders other samples than the build tree: $result"
    fi
}

# ---- install, find, remove ----
# dpkg waits for nobody: retry while another installation holds the lock.
dpkgRetry() {
    for _ in $(seq 1 30); do
        if dpkg "$@" >"$work/dpkg.log" 2>&1; then
            return 0
        fi
        grep -q 'lock' "$work/dpkg.log" || break
        sleep 2
    done
    cat "$work/dpkg.log"
    return 1
}
installed() { dpkg-query -W -f='${Status}' talvir 2>/dev/null | grep -q ' installed$'; }
ardourFinds() { # the plug-in path Ardour's plug-in manager reports for Talvir, or "none"
    local scanner lua
    scanner=$(dpkg -L ardour 2>/dev/null | grep -m1 '/ardour-vst-scanner$')
    lua=$(dpkg -L ardour 2>/dev/null | grep -m1 -E '/bin/ardour[0-9]+-lua$')
    if [ -z "$scanner" ] || [ -z "$lua" ]; then
        echo "Ardour is not installed (package ardour)"
        return
    fi
    local home=$work/ardour
    rm -rf "$home"
    mkdir -p "$home"
    # The scanner records the library in the host's cache, as a rescan from its preferences
    # does; the plug-in manager then lists what its own search path holds.
    XDG_CACHE_HOME="$home/cache" LD_LIBRARY_PATH="$(dirname "$scanner")" \
        timeout -k 5 120 "$scanner" -f /usr/lib/vst/Talvir.so >"$home/scan.log" 2>&1
    env -u LXVST_PATH -u VST_PATH HOME="$home" XDG_CONFIG_HOME="$home/config" \
        XDG_CACHE_HOME="$home/cache" FINDS_SESSION_DIR="$home/session" \
        timeout -k 5 120 "$lua" "$root/tests/package/ardour_finds.lua" </dev/null 2>&1 |
        sed -n 's/^finds: //p' | head -1
}

mapfile -t packaged < <(dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | sed 's:/$::' | grep -v '^$')
vst3Linux=Talvir.vst3/Contents/x86_64-linux/Talvir.so
vst3Info=Talvir.vst3/Contents/Resources/moduleinfo.json
if [ -e "build/release/$vst3Linux" ]; then
    for file in "$vst3Linux" "$vst3Info"; do
        if [[ " ${packaged[*]} " == *" /usr/lib/vst3/$file "* ]]; then
            pass "the .deb holds /usr/lib/vst3/$file"
        else
            fail "the .deb lacks /usr/lib/vst3/$file, which the build made"
        fi
    done
fi
if [ "$(id -u)" -ne 0 ]; then
    fail "installing the package needs root"
elif installed; then
    fail "a talvir package is installed on this machine already: remove it first (dpkg -r talvir)"
else
    # Folders of the package that exist before it comes must stay; the others must go with it.
    existing=()
    for path in "${packaged[@]}"; do
        [ -e "$path" ] && existing+=("$path")
    done
    trap 'installed && dpkg -r talvir >/dev/null 2>&1' EXIT
    if dpkgRetry -i "$deb"; then
        pass "dpkg -i $deb"
        got=$(/usr/bin/talvir-host --version 2>&1)
        if [ "$got" = "talvir-host $version" ]; then
            pass "talvir-host --version: $got"
        else
            fail "talvir-host --version printed '$got', expected 'talvir-host $version'"
        fi
        found=$(ardourFinds)
        case $found in
        "Talvir | /usr/lib/vst/Talvir.so | "*) pass "Ardour finds $found" ;;
        *) fail "Ardour does not find Talvir in /usr/lib/vst: ${found:-no answer}" ;;
        esac
        if [ -d /usr/lib/vst3/Talvir.vst3 ]; then
            wav=$work/installed-vst3.wav
            if /usr/bin/talvir-host render /usr/lib/vst3/Talvir.vst3 "${render[@]}" -o "$wav" \
                >"$work/render-installed-vst3.log" 2>&1; then
                sameSamples "installed /usr/lib/vst3/Talvir.vst3" "$wav"
            else
                cat "$work/render-installed-vst3.log"
                fail "the installed /usr/lib/vst3/Talvir.vst3 does not render"
            fi
        fi
        if [ -d /usr/lib/lv2/Talvir.lv2 ]; then
            if lv2ls 2>&1 | grep -i talvir >"$work/lv2ls.txt"; then
                pass "lv2ls lists $(tr '\n' ' ' <"$work/lv2ls.txt")"
            else
                fail "lv2ls does not list Talvir after installing /usr/lib/lv2/Talvir.lv2"
            fi
        fi
        if dpkgRetry -r talvir; then
            pass "dpkg -r talvir"
        else
            fail "dpkg -r talvir failed"
        fi
        status=$(dpkg-query -W -f='${db:Status-Abbrev}' talvir 2>/dev/null || true)
        [ -z "$status" ] || [ "${status:0:2}" = "un" ] || fail "dpkg still knows talvir after removal: '$status'"
        left=()
        for path in "${packaged[@]}"; do
            if [ -e "$path" ] || [ -L "$path" ]; then
                [[ " ${existing[*]} " == *" $path "* ]] || left+=("$path")
            fi
        done
        if [ ${#left[@]} -eq 0 ]; then
            pass "nothing of the package is left after dpkg -r"
        else
            fail "left after dpkg -r: ${left[*]}"
        fi
    else
        fail "dpkg -i $deb failed"
    fi
    trap - EXIT
fi

# ---- the archives ----
expectFiles() { # folder, files...
    local folder=$1 file
    shift
    for file in "$@"; do
        [ -e "$folder/$file" ] || fail "$(basename "$folder") lacks $file"
    done
}
# Every format the build made must be in the archive.
formatsBuilt() { # build folder, candidate files...
    local dir=$1 file
    shift
    for file in "$@"; do
        [ -e "$dir/$file" ] && echo "$file"
    done
}

mkdir -p "$work/linux"
tar -C "$work/linux" -xzf "dist/$linux.tar.gz"
unpacked=$work/linux/$linux
if [ "$(ls "$work/linux")" != "$linux" ]; then
    fail "the tar.gz holds $(ls "$work/linux" | tr '\n' ' ') instead of the one folder $linux"
fi
expectFiles "$unpacked" INSTALL README.md LICENSE THIRD-PARTY CHANGELOG.md talvir-host vst/Talvir.so \
    "share/talvir/presets/factory/1 pneumatic koto.fxp" "share/talvir/presets/factory/8 rubbarb.fxp"
got=$("$unpacked/talvir-host" --version 2>&1)
if [ "$got" = "talvir-host $version" ]; then
    pass "tar.gz talvir-host --version: $got"
else
    fail "the archive's talvir-host --version printed '$got'"
fi
for built in $(formatsBuilt build/release "$vst3Linux"); do
    expectFiles "$unpacked" "vst3/$built" "vst3/$vst3Info"
done
for built in $(formatsBuilt build/release Talvir.so Talvir.lv2 Talvir.clap Talvir.vst3); do
    case $built in
    Talvir.so) plugin=$unpacked/vst/Talvir.so ;;
    Talvir.lv2) plugin=$unpacked/lv2/Talvir.lv2 ;;
    Talvir.clap) plugin=$unpacked/clap/Talvir.clap ;;
    Talvir.vst3) plugin=$unpacked/vst3/Talvir.vst3 ;;
    esac
    name=${plugin#"$unpacked/"}
    if [ ! -e "$plugin" ]; then
        fail "the tar.gz lacks $name, which the build made"
        continue
    fi
    if ! "$unpacked/talvir-host" info "$plugin" >"$work/info-${built}.txt" 2>&1 ||
        ! grep -q 'Talvir' "$work/info-${built}.txt"; then
        cat "$work/info-${built}.txt"
        fail "the archive's talvir-host cannot list $name"
        continue
    fi
    wav=$work/linux-${built}.wav
    if "$unpacked/talvir-host" render "$plugin" "${render[@]}" -o "$wav" >"$work/render-${built}.log" 2>&1; then
        sameSamples "tar.gz $name" "$wav"
    else
        cat "$work/render-${built}.log"
        fail "tar.gz $name does not render"
    fi
done

mkdir -p "$work/windows"
unzip -q "dist/$windows.zip" -d "$work/windows"
unpacked=$work/windows/$windows
if [ "$(ls "$work/windows")" != "$windows" ]; then
    fail "the zip holds $(ls "$work/windows" | tr '\n' ' ') instead of the one folder $windows"
fi
expectFiles "$unpacked" INSTALL.txt README.md LICENSE THIRD-PARTY CHANGELOG.md \
    win32/Talvir.dll win32/talvir-host.exe win64/Talvir.dll win64/talvir-host.exe "share/talvir/presets/factory/1 pneumatic koto.fxp"
for bits in 32 64; do
    case $bits in 32) machine=i386 objdump=i686-w64-mingw32-objdump ;; 64) machine=x86-64 objdump=x86_64-w64-mingw32-objdump ;; esac
    if bash tests/windows/check_library.sh "$objdump" "$unpacked/win$bits/Talvir.dll" "$machine" \
        >"$work/check-win$bits.log" 2>&1; then
        pass "zip win$bits/Talvir.dll: $machine, the two entry points, system DLLs only"
    else
        cat "$work/check-win$bits.log"
        fail "zip win$bits/Talvir.dll"
    fi
    for built in $(formatsBuilt "build/win$bits" Talvir.dll Talvir.clap tools/talvir-host.exe); do
        [ -e "$unpacked/win$bits/$(basename "$built")" ] ||
            fail "the zip lacks win$bits/$(basename "$built"), which the build made"
    done
    # Both Windows binaries in the one bundle, each in its architecture's folder.
    case $bits in 32) arch=x86-win ;; 64) arch=x86_64-win ;; esac
    for built in $(formatsBuilt "build/win$bits" "Talvir.vst3/Contents/$arch/Talvir.vst3"); do
        expectFiles "$unpacked" "$built" "$vst3Info"
    done
done
# Under Wine the drive Z: is the Unix root.
windowsHost=$unpacked/win64/talvir-host.exe
got=$(bash scripts/wine-run.sh "$windowsHost" --version 2>"$work/wine-version.log" | tr -d '\r')
if [ "$got" = "talvir-host $version" ]; then
    pass "zip win64/talvir-host.exe --version (Wine): $got"
else
    fail "the zip's win64/talvir-host.exe --version printed '$got'"
fi
# The VST3 bundle, with both Windows libraries in it, through its 64-bit one.
for plugin in "$unpacked"/win64/Talvir.dll "$unpacked"/win64/Talvir.clap "$unpacked"/Talvir.vst3; do
    [ -e "$plugin" ] || continue
    name=${plugin#"$unpacked/"}
    wav=$work/windows-${name//\//-}.wav
    if bash scripts/wine-run.sh "$windowsHost" render "Z:$plugin" "${render[@]}" -o "Z:$wav" \
        >"$work/render-windows.log" 2>&1; then
        sameSamples "zip $name (Wine)" "$wav"
    else
        tr -d '\r' <"$work/render-windows.log"
        fail "zip $name does not render under Wine"
    fi
done

if [ $failed -eq 0 ]; then
    echo "package check: OK"
else
    echo "package check: FAILED"
fi
exit $failed
