#!/bin/sh
# Runs a command on an Xvfb display of its own whose framebuffer is also kept in a file, named to
# the command by VELMORA_TEST_FRAMEBUFFER (XWD format): what a compositor puts on the screen, read
# without asking the X server, whose answer for the root window paints translucent windows over
# the compositor's picture. The server is ended by its process id when the command ends.
#   scripts/framebuffer-display.sh <command> [arguments...]
set -eu
. "$(dirname "$0")/lib/xvfb.sh"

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

start_xvfb "$SESSION" 1280x800x24 -fbdir "$SESSION"
export VELMORA_TEST_FRAMEBUFFER="$SESSION/Xvfb_screen0"

status=0
"$@" || status=$?
exit "$status"
