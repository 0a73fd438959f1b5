#!/usr/bin/env bash
# The real program read from outside over AT-SPI, as a screen reader reads
# it: a private D-Bus session (which starts the accessibility bus of
# at-spi2-core on demand), a private X server, the program with Qt's AT-SPI
# bridge switched on, and atspi_check.py asking the questions.
#
#   atspi.sh <kestrano binary>
#
# Needs dbus-run-session, Xvfb, at-spi2-core and python3-pyatspi; exits 77
# (skipped) when one of them is missing.
set -uo pipefail

bin=$1
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${KESTRANO_IN_DBUS_SESSION:-}" ]; then
    for tool in dbus-run-session Xvfb; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
    done
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is not installed: skipped"; exit 77; }
    KESTRANO_IN_DBUS_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi

source "$here/../../scripts/lib/private-x.sh"
start_private_x 1280x1024x24 || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export LC_ALL=C.UTF-8
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The accessibility bus is found through the session bus; make sure it is
# up before the program asks for it.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
    { echo "FAIL: no accessibility bus" >&2; exit 1; }

"$bin" >"$work/app.log" 2>&1 &
app_pid=$!
timeout 60 /usr/bin/python3 "$here/atspi_check.py" Kestrano "Kestrano Generalized"
status=$?
[ $status -eq 0 ] || { echo "--- program output:"; cat "$work/app.log"; }
exit $status
