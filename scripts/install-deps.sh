#!/bin/sh
# Installs every Debian 12 package the build, the tests and the benchmarks need.
# Idempotent: packages already present are not touched. Works as root or through sudo.
set -eu

PACKAGES="build-essential cmake pkg-config ninja-build ccache
qt6-base-dev libqt6opengl6-dev qt6-multimedia-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libx264-dev
libsqlite3-dev libgl-dev libegl-dev libgl1-mesa-dri libglx-mesa0 xvfb xauth libgtest-dev shared-mime-info
fonts-noto-cjk ffmpeg pulseaudio pulseaudio-utils
clang libclang-rt-14-dev llvm
qt6-svg-dev desktop-file-utils appstream dbus-daemon
libxcb1-dev libxcb-xfixes0-dev libx11-dev picom"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "Installing:$missing"
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
