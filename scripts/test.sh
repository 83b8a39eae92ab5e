#!/bin/sh
# Builds the project and runs the whole test suite headless (Xvfb, Mesa's software OpenGL, a
# private PulseAudio server with a null sink: scripts/test-session.sh).
#   scripts/test.sh              the normal build, in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer, in build-asan/;
#                                the long end-to-end cases (label heavy) run only in the normal build
#   scripts/test.sh --tsan       ThreadSanitizer, in build-tsan/: the media, gpu and shell tests
#                                but those labelled sound, with the races of system libraries
#                                suppressed (.ci/tsan.supp)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/install-deps.sh"

if [ "${1:-}" = "--sanitize" ]; then
    BUILD="$ROOT/build-asan"
    "$ROOT/scripts/build.sh" "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_odr_violation=0"
    export LSAN_OPTIONS="suppressions=$ROOT/.ci/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    SELECT="-LE heavy"
elif [ "${1:-}" = "--tsan" ]; then
    BUILD="$ROOT/build-tsan"
    # The build runs programs of its own that draw images with Qt's threaded painting, whose
    # uninstrumented thread pool the sanitizer cannot follow: their reports are no finding about
    # our code, so they are not made while building.
    TSAN_OPTIONS="report_bugs=0" \
        "$ROOT/scripts/build.sh" "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=thread -DVELMORA_BUILD_BENCH=OFF
    # die_after_fork=0: QProcess starts its children in a way that makes the sanitizer take the
    # parent for a forked child, which then may not start threads.
    export TSAN_OPTIONS="suppressions=$ROOT/.ci/tsan.supp:second_deadlock_stack=1:die_after_fork=0"
    # The tests labelled sound time the sink's recording against the clock (a tone within 200 ms
    # of play, lip-sync), which a build several times slower cannot keep; the sound code still
    # runs here in the other tests that play clips with sound, on the session's sound server.
    SELECT="-R media|gpu|shell -LE sound"
else
    BUILD="$ROOT/build"
    "$ROOT/scripts/build.sh" "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    SELECT=""
fi

# Software OpenGL everywhere; the session gives the tests their display and sound servers.
export LIBGL_ALWAYS_SOFTWARE=1
export QT_QPA_PLATFORM=xcb
export QT_XCB_GL_INTEGRATION=xcb_glx
cd "$BUILD"
# A session bus of the run's own too, for the media-player interface's tests.
# shellcheck disable=SC2086
"$ROOT/scripts/test-session.sh" dbus-run-session -- ctest --output-on-failure --timeout 600 -j2 $SELECT
