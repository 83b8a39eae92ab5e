#!/bin/sh
# Runs a command on an Xvfb display of its own whose framebuffer is also kept in a file, named to
# the command by VELMORA_TEST_FRAMEBUFFER (XWD format): what a compositor puts on the screen, read
# without asking the X server, whose answer for the root window paints translucent windows over
# the compositor's picture. The server is ended by its process id when the command ends.
#   scripts/framebuffer-display.sh <command> [arguments...]
set -eu

SESSION=$(mktemp -d "${TMPDIR:-/tmp}/velmora-display.XXXXXX")
XVFB_PID=""
cleanup() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    rm -rf "$SESSION"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

mkfifo "$SESSION/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 +extension GLX -nolisten tcp -noreset -fbdir "$SESSION" \
    3>"$SESSION/display" >"$SESSION/xvfb.log" 2>&1 &
XVFB_PID=$!
read -r DISPLAY_NUMBER <"$SESSION/display" || true
if [ -z "${DISPLAY_NUMBER:-}" ]; then
    echo "framebuffer-display: Xvfb did not start:" >&2
    cat "$SESSION/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$DISPLAY_NUMBER"
export VELMORA_TEST_FRAMEBUFFER="$SESSION/Xvfb_screen0"

status=0
"$@" || status=$?
exit "$status"
