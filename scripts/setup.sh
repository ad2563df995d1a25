#!/bin/sh
# Installs the Debian packages the game and its tests need, once.
# Quiet and quick when everything is already there.
set -e

PKGS="cmake g++ make pkg-config patch dpkg-dev ca-certificates
libsdl1.2-compat-dev libsdl-image1.2-dev libsdl-mixer1.2-dev
libminizip-dev zlib1g-dev libgtest-dev libbenchmark-dev
sox lame vorbis-tools
g++-arm-linux-gnueabi qemu-user-static
xvfb xdotool imagemagick x11-utils libx11-dev"
[ -n "$PP_EXTRA_PKGS" ] && PKGS="$PKGS $PP_EXTRA_PKGS"

missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
