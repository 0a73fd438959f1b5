#!/usr/bin/env bash
# The desktop program started where no display can be opened: one line on
# standard error naming the display, status 1, no abort; and the offscreen
# platform still starts.
#
#   no_display.sh <kestrano binary>
set -uo pipefail

bin=$1
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -x "$bin" ] || fail "no program at $bin"

runtime=$(mktemp -d)  # an empty XDG_RUNTIME_DIR: no Wayland socket to find
trap 'rm -rf "$runtime"' EXIT
base=(env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime")

# environment (after the base) | the line expected
cases=(
    "|kestrano: cannot open the display (DISPLAY is not set): set DISPLAY"
    "DISPLAY=|kestrano: cannot open the display (DISPLAY is not set): set DISPLAY"
    "DISPLAY=:97|kestrano: cannot open the display ':97': set DISPLAY to a running X server"
    $'DISPLAY=\e]0;X\a|kestrano: cannot open the display \'\\x1b]0;X\\x07\': set DISPLAY to a running X server'
    "WAYLAND_DISPLAY=nothing-here|kestrano: cannot open the display (DISPLAY is not set): set DISPLAY"
)
for case in "${cases[@]}"; do
    vars=${case%%|*}
    want=${case#*|}
    err=$("${base[@]}" ${vars:+"$vars"} "$bin" 2>&1 >/dev/null)
    status=$?
    [ "$status" -eq 1 ] || fail "[$vars]: exit status $status, expected 1; stderr: $err"
    [ "$err" = "$want" ] || fail "[$vars]: stderr [$err], expected [$want]"
done

# The offscreen platform needs no display: the program runs until stopped.
"${base[@]}" QT_QPA_PLATFORM=offscreen timeout 3 "$bin" >/dev/null 2>&1
status=$?
[ "$status" -eq 124 ] || fail "offscreen: exit status $status, expected to run until stopped (124)"
echo "no display: all cases passed"
