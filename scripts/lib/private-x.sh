# Shared by the scripts that run a program on a private X server (the smoke
# test, the screenshot, the start-up benchmark). Source it; it sets up:
#   $work      a temporary directory, removed at exit
#   $app_pid   set it to the program's pid: the program is ended at exit
#   wait_for MS CONDITION...   runs the condition until it holds, at most MS ms
#   start_private_x SCREEN [ARG...]
#                              starts Xvfb (e.g. 1280x1024x24) on a display
#                              number it picks itself, with any further Xvfb
#                              arguments (e.g. -fbdir DIR), exports DISPLAY and
#                              the settings Qt wants; returns 1 (log on
#                              stderr) when the server does not come up

work=$(mktemp -d)
xvfb_pid=
app_pid=

private_x_cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap private_x_cleanup EXIT

wait_for() {
    local ms=$1
    shift
    local deadline=$(($(date +%s%3N) + ms))
    until eval "$@"; do
        [ "$(date +%s%3N)" -ge "$deadline" ] && return 1
        sleep 0.05
    done
}

start_private_x() {
    local screen=$1
    shift
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$screen" "$@" 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    if ! wait_for 10000 '[ -s "$work/display" ]'; then
        cat "$work/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$work/display")"
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    # A session would have one; Qt complains without it.
    mkdir -p -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime"
}
