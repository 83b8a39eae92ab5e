#!/bin/sh
# Runs a command inside a private headless session, whose servers are ended by their process ids
# when the command ends, however it ends:
# - an Xvfb display of its own (scripts/lib/xvfb.sh);
# - PulseAudio servers of its own, each with one null sink as the default device, so that the
#   player's sound goes to a real device: one for every test, and a quiet one for the tests that
#   record the sink's monitor (VELMORA_RECORDED_PULSE_SERVER, taken up by the test harness of tests
#   labelled sound). They read no system or user configuration (their own runtime, state and
#   configuration folders, no default script) and also run as root (CI), where they only warn.
#   scripts/test-session.sh <command> [arguments...]
set -eu
. "$(dirname "$0")/lib/xvfb.sh"

SESSION=$(mktemp -d "${TMPDIR:-/tmp}/velmora-session.XXXXXX")
XVFB_PID=""
PULSE_PID=""
cleanup() {
    for pid in $PULSE_PID $XVFB_PID; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$SESSION"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

start_xvfb "$SESSION" 1920x1080x24

# start_pulse <name>: a sound server in $SESSION/<name>; sets PULSE_PID and SERVER.
start_pulse() {
    dir="$SESSION/$1"
    mkdir "$dir" "$dir/runtime"
    {
        echo "load-module module-null-sink sink_name=velmora_test"
        echo "load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/runtime/native"
        echo "set-default-sink velmora_test"
    } >"$dir/session.pa"
    : >"$dir/daemon.conf"
    HOME="$dir" XDG_CONFIG_HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime" \
        PULSE_STATE_PATH="$dir" PULSE_CONFIG="$dir/daemon.conf" \
        pulseaudio -n --file="$dir/session.pa" --system=false --daemonize=no --exit-idle-time=-1 \
        --use-pid-file=no --log-target=stderr >"$dir/log" 2>&1 &
    PULSE_PID="$PULSE_PID $!"
    SERVER="unix:$dir/runtime/native"
    # Ready once it answers; given up when it exits, or has not answered within 30 s.
    tries=0
    until PULSE_SERVER="$SERVER" pactl info >/dev/null 2>&1; do
        tries=$((tries + 1))
        if ! kill -0 "$!" 2>/dev/null || [ "$tries" -ge 300 ]; then
            echo "test-session: PulseAudio did not start:" >&2
            cat "$dir/log" >&2
            exit 1
        fi
        sleep 0.1
    done
}

echo "autospawn = no" >"$SESSION/client.conf"
export PULSE_CLIENTCONFIG="$SESSION/client.conf"
# The tests' sound device; and a quiet one for the tests that record what they play (label sound),
# which no other test's sound reaches.
start_pulse pulse
export PULSE_SERVER="$SERVER"
start_pulse pulse-recorded
export VELMORA_RECORDED_PULSE_SERVER="$SERVER"

# Not exec: the traps end the servers once the command is done.
status=0
"$@" || status=$?
exit "$status"
