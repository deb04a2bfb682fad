#!/usr/bin/env bash
# Builds a release and writes it to dist/ (run as root on Debian):
#   talvir_VERSION_amd64.deb               the Debian package (/usr/lib/vst, /usr/lib/lv2,
#                                          /usr/lib/clap, /usr/lib/vst3, /usr/bin/talvir-host,
#                                          docs)
#   talvir-VERSION-linux-x86_64.tar.gz     the Linux plug-ins, talvir-host, docs and INSTALL
#   talvir-VERSION-windows.zip             win32/ and win64/: Talvir.dll (and Talvir.clap where
#                                          built) with talvir-host.exe; Talvir.vst3/ with both
#                                          binaries (where built); docs and INSTALL.txt
#   SHA256SUMS                             the sums of the three
# The version is the project version (CMakeLists.txt). Builds already configured in
# build/release, build/win32 and build/win64 (by scripts/test.sh, say) are reused as they are;
# missing ones are configured as the test command does. Only the shipped targets are built.
# Then scripts/check-package.sh checks what was written: lintian, installing and removing the
# package on this machine, a real host finding it, and the archives' plug-ins rendering the
# build tree's samples.
#   package.sh            build, package, check
#   package.sh --no-check build and package only
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
check=1
if [ "${1:-}" = "--no-check" ]; then
    check=0
fi
started=$(date +%s)
bash scripts/install-deps.sh
bash scripts/install-deps.sh windows
umask 022

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# build DIR [cmake arguments...]: configures DIR when it is not yet, then builds what is shipped.
build() {
    local dir=$1
    shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVIR_WERROR=ON \
            "${launcher[@]}" "$@" >/dev/null
    fi
    local available targets=()
    available=$(cmake --build "$dir" --target help)
    for t in talvir_plugin talvir-host talvir_lv2 talvir_clap talvir_vst3; do
        if grep -qE "(^|/)$t: " <<<"$available"; then
            targets+=("$t")
        fi
    done
    echo "package: building ${targets[*]} in $dir"
    cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
}
build build/release
build build/win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DTALVIR_BUILD_BENCH=OFF
build build/win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" -DTALVIR_BUILD_BENCH=OFF

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
if [ -z "$version" ]; then
    echo "package: no project version in build/release/CMakeCache.txt" >&2
    exit 1
fi
# Dates in the package and archives: the last commit's, so that a release can be rebuilt alike.
epoch=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH=$epoch

stage=build/package
rm -rf "$stage" dist
mkdir -p "$stage" dist
docs=(README.md LICENSE THIRD-PARTY CHANGELOG.md)

# ---- the Debian package ----
deb=$stage/deb
cmake --install build/release --prefix "$root/$deb/usr" --strip >/dev/null
# Plug-ins installed as plain files or folders (a .clap file, the binary in an LV2 bundle) are
# not stripped by cmake: strip every shared object as Debian's packaging tools do.
find "$deb/usr/lib" -type f \( -name '*.so' -o -name '*.clap' \) \
    -exec strip --strip-unneeded --remove-section=.comment --remove-section=.note {} + \
    -exec chmod 644 {} +
strip --remove-section=.comment --remove-section=.note "$deb"/usr/bin/*
doc=$deb/usr/share/doc/talvir
mkdir -p "$doc" "$deb/usr/share/man/man1" "$deb/DEBIAN"
cp README.md THIRD-PARTY CHANGELOG.md "$doc/"
# The package's maintainer field (an address is required): set TALVIR_MAINTAINER for a release.
maintainer=${TALVIR_MAINTAINER:-"The Talvir developers <developers@talvir.example>"}
{
    echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    echo "Upstream-Name: Talvir"
    echo "Comment: What the builds link, and under which licences: THIRD-PARTY in this folder."
    echo
    echo "Files: *"
    echo "Copyright: $(date -u -d "@$epoch" +%Y) The Talvir developers"
    echo "License: Expat"
    sed -n '/^Permission/,$p' LICENSE | sed -e 's/^$/./' -e 's/^/ /'
} >"$doc/copyright"
# A native package: its changelog is a Debian changelog, made from CHANGELOG.md's first section.
{
    echo "talvir ($version) unstable; urgency=medium"
    echo
    # each bullet of the first section, joined and wrapped to the changelog's width
    awk '/^## /{n++; next} n==1 && /^- /{if (b) print b; b=substr($0, 3); next}
         n==1 && /^  /{sub(/^ +/, " "); b=b $0} END{if (b) print b}' CHANGELOG.md |
        while IFS= read -r bullet; do
            fold -s -w 74 <<<"$bullet" | sed -e 's/ *$//' -e '1s/^/  * /' -e '2,$s/^/    /'
        done
    echo
    echo " -- $maintainer  $(date -u -R -d "@$epoch")"
} | gzip -9n >"$doc/changelog.gz"
sed "s/@VERSION@/$version/" packaging/talvir-host.1 | gzip -9n >"$deb/usr/share/man/man1/talvir-host.1.gz"

# Dependencies from the libraries the binaries need (dpkg-shlibdeps reads debian/control).
shlib=$stage/shlibdeps
mkdir -p "$shlib/debian"
printf 'Source: talvir\n\nPackage: talvir\nArchitecture: amd64\n' >"$shlib/debian/control"
mapfile -t binaries < <(find "$deb/usr" -type f \( -name '*.so' -o -name '*.clap' -o -path '*/bin/*' \) | sort)
depends=$(cd "$shlib" && dpkg-shlibdeps -O "${binaries[@]/#/$root/}" 2>"$root/$stage/shlibdeps.log" |
    sed -n 's/^shlibs:Depends=//p')
if [ -z "$depends" ]; then
    echo "package: dpkg-shlibdeps computed no dependencies:" >&2
    cat "$stage/shlibdeps.log" >&2
    exit 1
fi
(cd "$deb" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$deb/DEBIAN/md5sums"
cat >"$deb/DEBIAN/control" <<EOF
Package: talvir
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$deb" | cut -f1)
Depends: $depends
Section: sound
Priority: optional
Description: resonator instrument plug-in played by MIDI and your own audio
 Talvir is a polyphonic instrument plug-in: every note rings in a pair of
 tuned, cross-coupled strings that are excited by the host's stereo audio
 input. Up to 8 voices, 38 automatable parameters, 32 programs with factory
 presets, microtuning from ".tun" files and its own editor.
 .
 This package installs the plug-in where Linux hosts look for it
 (/usr/lib/vst, and /usr/lib/lv2, /usr/lib/clap and /usr/lib/vst3 for the
 formats built),
 and talvir-host, a command-line host that lists, renders and opens it.
EOF
find "$deb" -type d -exec chmod 755 {} +
find "$deb/DEBIAN" -type f -exec chmod 644 {} +
find "$deb" -exec touch -h -d "@$epoch" {} +
debFile=dist/talvir_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$deb" "$debFile" >/dev/null

# ---- the archives ----
archive() { # folder name, format (tar.gz or zip)
    local name=$1 format=$2
    find "$stage/$name" -exec touch -h -d "@$epoch" {} +
    if [ "$format" = tar.gz ]; then
        tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
            -cf - "$name" | gzip -9n >"dist/$name.tar.gz"
    else
        (cd "$stage" && find "$name" -print | LC_ALL=C sort | zip -X -q -9 "$root/dist/$name.zip" -@)
    fi
}

linux=talvir-$version-linux-x86_64
mkdir -p "$stage/$linux"
cp "${docs[@]}" "$stage/$linux/"
for format in vst lv2 clap vst3; do
    if [ -d "$deb/usr/lib/$format" ]; then
        cp -a "$deb/usr/lib/$format" "$stage/$linux/$format"
    fi
done
cp -a "$deb/usr/bin/talvir-host" "$stage/$linux/"
sed "s/@VERSION@/$version/g" packaging/INSTALL-linux >"$stage/$linux/INSTALL"
archive "$linux" tar.gz

windows=talvir-$version-windows
mkdir -p "$stage/$windows"
cp "${docs[@]}" "$stage/$windows/"
for bits in 32 64; do
    case $bits in 32) strip=i686-w64-mingw32-strip ;; 64) strip=x86_64-w64-mingw32-strip ;; esac
    folder=$stage/$windows/win$bits
    mkdir -p "$folder"
    for file in Talvir.dll Talvir.clap tools/talvir-host.exe; do
        if [ -f "build/win$bits/$file" ]; then
            "$strip" --strip-debug -o "$folder/$(basename "$file")" "build/win$bits/$file"
            chmod 644 "$folder/$(basename "$file")"
        fi
    done
done
# One VST3 bundle holds both Windows binaries, each in its architecture's folder.
for bits in 32 64; do
    case $bits in
    32) strip=i686-w64-mingw32-strip arch=x86-win ;;
    64) strip=x86_64-w64-mingw32-strip arch=x86_64-win ;;
    esac
    built=build/win$bits/Talvir.vst3/Contents
    if [ -f "$built/$arch/Talvir.vst3" ]; then
        bundle=$stage/$windows/Talvir.vst3/Contents
        mkdir -p "$bundle/$arch" "$bundle/Resources"
        "$strip" --strip-debug -o "$bundle/$arch/Talvir.vst3" "$built/$arch/Talvir.vst3"
        cp "$built/Resources/moduleinfo.json" "$bundle/Resources/"
        chmod 644 "$bundle/$arch/Talvir.vst3" "$bundle/Resources/moduleinfo.json"
    fi
done
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' packaging/INSTALL-windows >"$stage/$windows/INSTALL.txt"
archive "$windows" zip

(cd dist && sha256sum "$(basename "$debFile")" "$linux.tar.gz" "$windows.zip" >SHA256SUMS)
echo "package: dist/ written in $(($(date +%s) - started)) s:"
(cd dist && ls -l && cat SHA256SUMS)

if [ "$check" -eq 1 ]; then
    bash scripts/check-package.sh "$version"
fi
