#!/bin/sh
# Installs a build into a scratch prefix and checks what the desktop finds there: the program, the
# desktop file and the AppStream metainfo (both validated), the icon in every hicolor size.
#   scripts/check-install.sh <build-dir>
set -eu
BUILD=$1
PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

status=0
need() {
    if [ ! -s "$PREFIX/$1" ]; then
        echo "not installed: $1"
        status=1
    fi
}
need bin/velmora
need share/applications/org.velmora.Velmora.desktop
need share/metainfo/org.velmora.Velmora.metainfo.xml
need share/icons/hicolor/scalable/apps/org.velmora.Velmora.svg
for size in 16 22 24 32 48 64 128 256 512; do
    png=share/icons/hicolor/${size}x${size}/apps/org.velmora.Velmora.png
    need "$png"
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    if [ -s "$PREFIX/$png" ]; then
        dims=$(od -An -tu1 -j16 -N8 "$PREFIX/$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
        [ "$dims" = "${size}x${size}" ] || { echo "$png is $dims"; status=1; }
    fi
done
[ "$status" -eq 0 ] || exit 1

desktop-file-validate "$PREFIX/share/applications/org.velmora.Velmora.desktop"
appstreamcli validate --no-net "$PREFIX/share/metainfo/org.velmora.Velmora.metainfo.xml"
grep -q '^Exec=velmora %U$' "$PREFIX/share/applications/org.velmora.Velmora.desktop"
grep -q 'x-scheme-handler/velm;' "$PREFIX/share/applications/org.velmora.Velmora.desktop"
# The installed program runs and tells its version.
QT_QPA_PLATFORM=offscreen "$PREFIX/bin/velmora" --version
echo "install: program, desktop file, metainfo and icons in place and valid"
