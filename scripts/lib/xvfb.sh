# Sourced by the session scripts: start_xvfb <folder> <width>x<height>x<depth> [Xvfb options...]
# starts an Xvfb display of its own with GLX on (for Mesa's software OpenGL), sets XVFB_PID and
# exports DISPLAY. The server tells its display number through -displayfd once it accepts
# clients, so no number is guessed. Its log is <folder>/xvfb.log; the caller ends it by XVFB_PID.
start_xvfb() {
    folder=$1
    screen=$2
    shift 2
    mkfifo "$folder/display"
    Xvfb -displayfd 3 -screen 0 "$screen" +extension GLX -nolisten tcp -noreset "$@" \
        3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
    XVFB_PID=$!
    # Blocks until the server has written its number, or has exited (then the read sees the end).
    read -r display_number <"$folder/display" || true
    if [ -z "${display_number:-}" ]; then
        echo "$(basename "$0"): Xvfb did not start:" >&2
        cat "$folder/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=":$display_number"
}
