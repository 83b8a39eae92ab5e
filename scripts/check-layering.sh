#!/bin/sh
# The libraries are layered: platform knows nothing of engine or shell, engine nothing of shell.
# Reads every #include of the tree (or of the folder given) and names each one that reaches up.
#   scripts/check-layering.sh [root]
set -eu
ROOT=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$ROOT"

status=0
check() { # check <folder> <forbidden folders...>
    folder=$1
    shift
    for above in "$@"; do
        hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$above/" "$folder" \
            --include='*.h' --include='*.cpp' || true)
        if [ -n "$hits" ]; then
            echo "$hits" | sed "s|\$|   <- $folder/ may not include $above/|"
            status=1
        fi
    done
}
check platform engine shell
check engine shell
[ "$status" -eq 0 ] && echo "layering: platform < engine < shell holds"
exit "$status"
