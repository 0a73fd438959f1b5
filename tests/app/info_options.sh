#!/usr/bin/env bash
# kestrano --version and --help answer without a display and without Qt:
# run with no DISPLAY and the xcb platform forced, where starting Qt would
# fail. Everything else still goes to Qt (an unknown option opens no
# window here either, it fails for want of a display).
#
#   info_options.sh <kestrano binary> <version>
set -uo pipefail

bin=$1
version=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
run() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 "$bin" "$@"; }

# name | arguments | expected first line of standard output
while IFS='|' read -r name args first; do
    # shellcheck disable=SC2086
    out=$(run $args 2>"${TMPDIR:-/tmp}/kestrano_info.$$") || fail "$name: exit status $? ($(cat "${TMPDIR:-/tmp}/kestrano_info.$$"))"
    [ "$(head -n1 <<<"$out")" = "$first" ] || fail "$name: got '$(head -n1 <<<"$out")', want '$first'"
    [ -s "${TMPDIR:-/tmp}/kestrano_info.$$" ] && fail "$name: wrote to standard error"
    echo "ok: $name"
done <<TABLE
version|--version|kestrano $version
version after a Qt option|-platform xcb --version|kestrano $version
help|--help|Usage: kestrano [QT-OPTION...]
first of the two wins|--help --version|Usage: kestrano [QT-OPTION...]
TABLE
rm -f "${TMPDIR:-/tmp}/kestrano_info.$$"

help=$(run --help)
grep -q 'kestrano(1)' <<<"$help" || fail "--help does not point to the manual page"
grep -q -- '--version' <<<"$help" || fail "--help does not list --version"

# After "--" the option is not ours; Qt starts and, without a display, fails.
if run -- --version >/dev/null 2>&1; then fail "'-- --version' was answered"; fi
# A full standard output is an error, not a silent success.
if [ -w /dev/full ] && run --version >/dev/full 2>/dev/null; then fail "--version into a full disk succeeded"; fi
echo "all passed"
