#!/bin/sh
# Installs the peers the benchmarks compare against (the ffmpeg program comes with the project's
# own dependencies): mpv. Idempotent; as root or through sudo.
set -eu
dpkg-query -W -f='${Status}' mpv 2>/dev/null | grep -q "install ok installed" && exit 0
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends mpv
