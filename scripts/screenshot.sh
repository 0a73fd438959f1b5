#!/usr/bin/env bash
# Takes a PNG of the main window of the desktop program, as it looks when
# freshly started, on a private X server (no window manager, so no frame),
# then one of the About box open over it.
#
#   scripts/screenshot.sh [kestrano binary] [output png] [About box png]
#
# Defaults: build/app/kestrano, docs/main-window.png and docs/about-box.png.
# Builds nothing. Needs Xvfb, xdotool and ImageMagick's import and convert.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/app/kestrano}
out=${2:-$root/docs/main-window.png}
about_out=${3:-$root/docs/about-box.png}

for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
[ -x "$bin" ] || { echo "no program at $bin (build it first)" >&2; exit 1; }

source "$root/scripts/lib/private-x.sh"
# The screen is also kept in a file: read back through the X server, a
# window lying over another window of the same program comes out black.
mkdir -p "$work/fb"
start_private_x 1024x768x24 -fbdir "$work/fb"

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

# The About box over the main window, as the screen shows it: pressed
# through its button, then the screen file cut to the main window.
eval "$(xdotool getwindowgeometry --shell "$win")"
main_geometry="${WIDTH}x${HEIGHT}+${X}+${Y}"
xdotool mousemove --window "$win" 442 430 click 1
# The pointer is drawn into the screen file: move it off the picture.
xdotool mousemove 1023 767
about=
wait_for 10000 'about=$(xdotool search --onlyvisible --name "^Aboutfrm\$" 2>/dev/null | head -n1); [ -n "$about" ]' ||
    { echo "the About box did not appear" >&2; cat "$work/app.log" >&2; exit 1; }
shot() { convert "xwd:$work/fb/Xvfb_screen0" -crop "$main_geometry" +repage -strip "$1"; }
shot "$work/c.png"
for _ in $(seq 20); do
    sleep 0.2
    shot "$work/d.png"
    cmp -s "$work/c.png" "$work/d.png" && break
    mv "$work/d.png" "$work/c.png"
done
mkdir -p "$(dirname "$about_out")"
cp "$work/c.png" "$about_out"
echo "$about_out ($(identify -format '%w x %h' "$about_out"))"
