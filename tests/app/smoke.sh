#!/usr/bin/env bash
# Smoke test of the real desktop program on a private X server: the window
# and its properties, keyboard entry, Calculate, copying results, the error
# box, the About box, Alt+C and the exit code; then a renamed copy's title.
#
#   smoke.sh <kestrano binary> <kestrano_expected_results binary>
#
# Needs Xvfb, xdotool, xprop and xclip (the install script installs them).
set -uo pipefail

bin=$1
expected_tool=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "-- $*"; }

for tool in Xvfb xdotool xprop xclip; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -x "$bin" ] || fail "no program at $bin"

source "$(dirname "$0")/../../scripts/lib/private-x.sh"
start_private_x 1280x1024x24 || fail "Xvfb did not start"
export LC_ALL=C.UTF-8  # "." as the decimal separator

# The visible window whose name is exactly $1 (first of them), or nothing.
window_named() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}
prop() { xprop -id "$1" -notype "$2" 2>/dev/null; }

start() {
    "$1" >"$work/app.log" 2>&1 &
    app_pid=$!
    main=
    wait_for 10000 'main=$(window_named "Kestrano Generalized"); [ -n "$main" ]' ||
        fail "no window named \"Kestrano Generalized\" appeared"
    # There is no window manager to give the window the keyboard.
    xdotool windowfocus --sync "$main"
}

# Presses Tab, copies the whole text of the field it lands on and checks it.
copy_next_field() {
    local want=$1 what=$2
    printf 'nothing yet' | xclip -selection clipboard
    xdotool key Tab ctrl+a ctrl+c
    wait_for 3000 '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "$want" ]' ||
        fail "$what: clipboard holds \"$(xclip -o -selection clipboard 2>/dev/null)\", expected \"$want\""
}

# Alt+C must end the process with exit code 0.
close_with_alt_c() {
    xdotool key alt+c
    wait_for 10000 '! kill -0 "$app_pid" 2>/dev/null' || fail "Alt+C did not end the program"
    wait "$app_pid"
    local rc=$?
    app_pid=
    [ "$rc" -eq 0 ] || fail "exit code $rc after Alt+C"
}

wait_for_error_box() {
    local caption=$1 box=
    wait_for 5000 'box=$(window_named "$caption"); [ -n "$box" ]' ||
        fail "no error box captioned \"$caption\""
    [ "$(prop "$box" WM_TRANSIENT_FOR)" = "WM_TRANSIENT_FOR: window id # $(printf '0x%x' "$main")" ] ||
        fail "the error box is not transient for the main window: $(prop "$box" WM_TRANSIENT_FOR)"
    xdotool key Return
    wait_for 5000 '[ -z "$(window_named "$caption")" ]' || fail "Enter did not close the error box"
}

step "start; window name, class and icon"
start "$bin"
[ "$(prop "$main" _NET_WM_NAME)" = '_NET_WM_NAME = "Kestrano Generalized"' ] ||
    fail "window name: $(prop "$main" _NET_WM_NAME)"
[ "$(prop "$main" WM_NAME)" = 'WM_NAME = "Kestrano Generalized"' ] || fail "$(prop "$main" WM_NAME)"
[ "$(prop "$main" WM_CLASS)" = "WM_CLASS = \"$(basename "$bin")\", \"Kestrano\"" ] ||
    fail "window class: $(prop "$main" WM_CLASS)"
prop "$main" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "no 32 x 32 window icon"

step "type the position and the shift, press Calculate, copy the results"
inputs=(180000 36000 100 -87 -98 -121)
for value in "${inputs[@]}"; do
    xdotool type --delay 5 -- "$value"
    xdotool key Tab
done
# Edit19 and Edit20 keep their initial texts; then Calculate.
xdotool key Tab Tab space
mapfile -t results < <("$expected_tool" "${inputs[@]}" 6378388 297 6378137 298)
[ "${#results[@]}" -eq 3 ] || fail "no expected results: ${results[*]}"
copy_next_field "${results[0]}" "Phi_W"
copy_next_field "${results[1]}" "Lam_W"
copy_next_field "${results[2]}" "Height_W"

step "a failing Calculate shows the error box and leaves the results"
# From Edit23 on: Close, About, Edit7, Edit8 (its text selected on entry).
xdotool key Tab Tab Tab Tab
xdotool type 0
# On round to Calculate: Edit1 ... Edit6, Edit19, Edit20, Calculate.
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab Tab space
wait_for_error_box "Kestrano"
copy_next_field "${results[0]}" "Phi_W after the failure"

step "the About box is modal for the main window and closes with Enter"
xdotool key Tab Tab Tab Tab space
about=
wait_for 5000 'about=$(window_named Aboutfrm); [ -n "$about" ]' || fail "no About box"
[ "$(prop "$about" WM_TRANSIENT_FOR)" = "WM_TRANSIENT_FOR: window id # $(printf '0x%x' "$main")" ] ||
    fail "the About box is not transient for the main window: $(prop "$about" WM_TRANSIENT_FOR)"
xdotool key Return
wait_for 5000 '[ -z "$(window_named Aboutfrm)" ]' || fail "Enter did not close the About box"

step "Alt+C ends the program with exit code 0"
close_with_alt_c

step "a copy named Datum.Shift is titled Datum"
cp "$bin" "$work/Datum.Shift"
start "$work/Datum.Shift"
[ "$(prop "$main" WM_CLASS)" = 'WM_CLASS = "Datum.Shift", "Datum"' ] ||
    fail "window class of the copy: $(prop "$main" WM_CLASS)"
# Edit1 is empty: Calculate fails and the box carries the copy's title.
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab space
wait_for_error_box "Datum"
close_with_alt_c

echo "PASS"
