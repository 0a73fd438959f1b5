#!/usr/bin/env bash
# Takes a PNG of the main window of the desktop program, as it looks when
# freshly started, on a private X server (no window manager, so no frame).
#
#   scripts/screenshot.sh [kestrano binary] [output png]
#
# Defaults: build/app/kestrano and docs/main-window.png. Builds nothing.
# Needs Xvfb, xdotool and ImageMagick's import.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/app/kestrano}
out=${2:-$root/docs/main-window.png}

for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
[ -x "$bin" ] || { echo "no program at $bin (build it first)" >&2; exit 1; }

source "$root/scripts/lib/private-x.sh"
start_private_x 1024x768x24

"$bin" >"$work/app.log" 2>&1 &
app_pid=$!
win=
wait_for 10000 'win=$(xdotool search --onlyvisible --name "^Kestrano Generalized\$" 2>/dev/null | head -n1); [ -n "$win" ]' ||
    { echo "the main window did not appear" >&2; cat "$work/app.log" >&2; exit 1; }

# Wait until the window is painted: two captures in a row alike. The text
# cursor blinks, so settle for the last capture after a while.
import -window "$win" "$work/a.png"
for _ in $(seq 20); do
    sleep 0.2
    import -window "$win" "$work/b.png"
    cmp -s "$work/a.png" "$work/b.png" && break
    mv "$work/b.png" "$work/a.png"
done
mkdir -p "$(dirname "$out")"
# Without metadata, so the file only changes when the picture does.
convert "$work/a.png" -strip "$out"
echo "$out ($(identify -format '%w x %h' "$out"))"
