#!/bin/sh
# Installs the Debian packages the game needs (with --tests: and its tests),
# once.
# Quiet and quick when everything is already there.
set -e

PKGS="cmake g++ make pkg-config patch dpkg-dev ca-certificates
libsdl1.2-compat-dev libsdl-image1.2-dev libsdl-mixer1.2-dev
libmpg123-dev libvorbis-dev libminizip-dev zlib1g-dev libgtest-dev libbenchmark-dev"
# What only the tests need: tracks to decode, the ARM cross build, a real
# X server to play in and a window manager, the browser build and a browser
# to play it in.
if [ "${1:-}" = "--tests" ]; then
    PKGS="$PKGS sox lame vorbis-tools
g++-arm-linux-gnueabi qemu-user-static
xvfb openbox xdotool imagemagick x11-utils libx11-dev
emscripten chromium"
fi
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
