#!/usr/bin/env bash
# The Debian package, made by CPack from the built tree into a folder of its
# own (the build folder's package is left alone), then looked at from
# outside: its file list (dpkg-deb -c), its control fields, the programs in
# it (stripped, and answering --version), the desktop entry
# (desktop-file-validate), the icons' sizes, the manual pages, and lintian
# (no errors) when it is installed.
#
#   package_test.sh <build folder> <cpack> <version> <with desktop program: ON/OFF>
set -uo pipefail

build=$1
cpack=$2
version=$3
gui=$4
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$work/out/kestrano_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $(basename "$deb") (made: $(ls "$work/out"))"

# Every file the package must hold, with its mode.
dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); print $1, $6 }' >"$work/list"
expect=(
    "-rwxr-xr-x /usr/bin/kestrano-batch"
    "-rw-r--r-- /usr/share/man/man1/kestrano-batch.1.gz"
    "-rw-r--r-- /usr/share/doc/kestrano/copyright"
    "-rw-r--r-- /usr/share/doc/kestrano/changelog.gz"
)
if [ "$gui" = ON ]; then
    expect+=(
        "-rwxr-xr-x /usr/bin/kestrano"
        "-rw-r--r-- /usr/share/man/man1/kestrano.1.gz"
        "-rw-r--r-- /usr/share/applications/kestrano.desktop"
        "-rw-r--r-- /usr/share/icons/hicolor/scalable/apps/kestrano.svg"
    )
    for size in 16 32 48 64 128 256; do
        expect+=("-rw-r--r-- /usr/share/icons/hicolor/${size}x${size}/apps/kestrano.png")
    done
fi
for line in "${expect[@]}"; do
    grep -qxF -- "$line" "$work/list" || fail "not in the package: $line"
done
# The registry module kestrano-batch loads for registry codes.
module=$(awk '$2 ~ /\/kestrano\/modules\/kestrano-registry\.so$/ { print $2 }' "$work/list")
[ -n "$module" ] || fail "not in the package: the registry module kestrano-registry.so"
# Nothing from the build or the source tree, and nothing outside /usr.
grep -v ' /usr/' "$work/list" | grep -v ' /$' && fail "files outside /usr"
grep -E '\.(o|a|h|cmake)$|CMake|/build/' "$work/list" && fail "build files in the package"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestrano ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"
depends=$(field Depends)
# The package names alone, one a line, without their version conditions.
names=$(sed 's/, /\n/g' <<<"$depends" | sed 's/ .*//')
wanted=(proj-data libc6 libstdc++6)
[ "$gui" = ON ] && wanted+=(libqt6widgets6)
for dep in "${wanted[@]}"; do
    grep -qxF -- "$dep" <<<"$names" || fail "Depends lacks $dep: $depends"
done

dpkg-deb -x "$deb" "$work/root"
root="$work/root"
for bin in "$root"/usr/bin/*; do
    readelf -S "$bin" | grep -q '\.symtab' && fail "$(basename "$bin") is not stripped"
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --version) || fail "$(basename "$bin") --version failed"
    [ "$out" = "$(basename "$bin") $version" ] || fail "$(basename "$bin") --version says '$out'"
done

readelf -S "$root$module" | grep -q '\.symtab' && fail "$module is not stripped"
# The installed program finds its module relative to itself and reads the registry.
out=$(printf '187200 18000 0\n' | "$root/usr/bin/kestrano-batch" --op EPSG:1133) ||
    fail "kestrano-batch --op EPSG:1133 failed from the package"
[ "$out" = "$(printf '187197.15\t17995.28\t40.37')" ] || fail "--op EPSG:1133 gives '$out'"

# `man NAME` finds each page where the package puts it.
for name in $(basename -a "$root"/usr/bin/*); do
    found=$(MANPATH="$root/usr/share/man" man -w "$name" 2>/dev/null)
    [ "$found" = "$root/usr/share/man/man1/$name.1.gz" ] || fail "man -w $name gives '$found'"
done
for page in "$root"/usr/share/man/man1/*.1.gz; do
    gzip -t "$page" || fail "$page is not gzip"
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns on $(basename "$page"): $warnings"
done

if [ "$gui" = ON ]; then
    desktop-file-validate "$root/usr/share/applications/kestrano.desktop" ||
        fail "the desktop entry does not validate"
    if command -v identify >/dev/null; then
        for size in 16 32 48 64 128 256; do
            got=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/kestrano.png")
            [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
        done
    fi
    python3 -c 'import sys, xml.dom.minidom as m; m.parse(sys.argv[1])' \
        "$root/usr/share/icons/hicolor/scalable/apps/kestrano.svg" || fail "the SVG icon is not XML"
fi

if command -v lintian >/dev/null; then
    # Errors fail the test; what lintian still notes, and why, is in docs/install.md.
    lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian"
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors"
else
    echo "lintian is not installed: not run"
fi
echo "package ok: $(basename "$deb")"
