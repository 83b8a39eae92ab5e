#!/bin/sh
# Builds the libFuzzer targets with clang into build-fuzz and runs each for a while, seeded with
# the corpus of awkward files (tests/corpus/make-corpus.sh) and a few paths:
#   scripts/fuzz.sh [seconds per target]      default 20 (the CI's short run)
# New inputs that raise coverage are kept in build-fuzz/corpus/<target>; a crash leaves its input
# in build-fuzz/ and fails the script.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${1:-20}
BUILD="$ROOT/build-fuzz"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/velmora-ccache}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVELMORA_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"${VELMORA_JOBS:-$(nproc)}" --target fuzz_video_type fuzz_asset

SEEDS="$BUILD/seeds"
if [ ! -d "$SEEDS/asset" ]; then
    "$ROOT/tests/corpus/make-corpus.sh" "$SEEDS/files" >/dev/null
    mkdir -p "$SEEDS/asset" "$SEEDS/video_type"
    # The first 64 KiB of each regular file: headers and the first samples, the part probing reads
    # (the corpus's named pipe would wait for a writer for good).
    for f in "$SEEDS"/files/*; do [ -f "$f" ] || continue; head -c 65536 "$f" > "$SEEDS/asset/$(basename "$f" | tr -c 'a-zA-Z0-9.\n-' _)"; done
    printf '/a/b/clip.mp4\n/a/b/photo.JPG\nnoextension\n/dir.app/x\n名字 100%%.mp4\n.hidden\na.b.c.mov\n' \
        > "$SEEDS/video_type/paths"
fi
mkdir -p "$BUILD/corpus/asset" "$BUILD/corpus/video_type"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$BUILD"
for target in video_type asset; do
    echo "fuzz_$target: $SECONDS_EACH s"
    "./fuzz/fuzz_$target" -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=20 -rss_limit_mb=2560 \
        -print_final_stats=1 "corpus/$target" "$SEEDS/$target" 2>&1 | grep -E '^(stat::|#[0-9]+[[:space:]]+DONE|==|SUMMARY)' || true
    # A crash or leak leaves its input behind.
    if ls crash-* leak-* timeout-* oom-* >/dev/null 2>&1; then
        echo "fuzz_$target found a fault: $(ls crash-* leak-* timeout-* oom-* 2>/dev/null)"
        exit 1
    fi
done
