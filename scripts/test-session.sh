#!/bin/sh
# Runs a command inside a private headless session: an Xvfb display of its own (GLX on, for Mesa's
# software OpenGL), ended by its process id when the command ends, however it ends.
#   scripts/test-session.sh <command> [arguments...]
# The X server tells its display number through -displayfd once it accepts clients, so no display
# number is guessed and nothing waits a fixed time.
set -eu

SESSION=$(mktemp -d "${TMPDIR:-/tmp}/velmora-session.XXXXXX")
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
Xvfb -displayfd 3 -screen 0 1920x1080x24 +extension GLX -nolisten tcp -noreset \
    3>"$SESSION/display" >"$SESSION/xvfb.log" 2>&1 &
XVFB_PID=$!
# Blocks until the server has written its number, or has exited (then the read sees the end).
read -r DISPLAY_NUMBER <"$SESSION/display" || true
if [ -z "${DISPLAY_NUMBER:-}" ]; then
    echo "test-session: Xvfb did not start:" >&2
    cat "$SESSION/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$DISPLAY_NUMBER"

# Not exec: the traps end the server once the command is done.
status=0
"$@" || status=$?
exit "$status"
