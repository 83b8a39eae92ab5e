#!/bin/sh
# Configures and builds the project into a build folder: scripts/build.sh <build-dir> [cmake options...]
# VELMORA_JOBS sets the number of parallel compile jobs (default: every core).
# VELMORA_TARGET builds that target only (default: everything).
# ccache keeps its cache outside the clone, so a fresh clone still hits it.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$1
shift
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/velmora-ccache}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja "$@" >/dev/null
cmake --build "$BUILD" -j"${VELMORA_JOBS:-$(nproc)}" ${VELMORA_TARGET:+--target "$VELMORA_TARGET"}
