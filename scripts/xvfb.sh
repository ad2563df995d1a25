# Sourced by the scripts that run the game in a real X window: a display of
# their own, 1280 x 1024, on the first free number from FIRST to LAST.
#
#   start_xvfb FIRST LAST      sets and exports DISPLAY, sets XVFB_PID
start_xvfb() {
    for n in $(seq "$1" "$2"); do
        [ -e "/tmp/.X$n-lock" ] || { DISPLAY=":$n"; break; }
    done
    export DISPLAY
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}
