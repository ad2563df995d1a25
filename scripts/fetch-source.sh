#!/bin/sh
# Fetches Debian 12 source packages into DIR:
#   scripts/fetch-source.sh DIR PACKAGE...
# unpacks each into DIR/PACKAGE with Debian's patches applied (a folder
# already there is kept as it is), and with --download-only
#   scripts/fetch-source.sh --download-only DIR PACKAGE...
# leaves the downloaded files in DIR instead.
# Debian's source archive is reached through a private apt configuration in a
# scratch folder, so the machine's own apt setup is never touched; apt checks
# every file against the archive's signed index, as it does for packages.
set -e
UNPACK=1
if [ "$1" = "--download-only" ]; then UNPACK=0; shift; fi
DIR="$1"; shift
mkdir -p "$DIR"

todo=""
for p in "$@"; do
    [ "$UNPACK" = 1 ] && [ -d "$DIR/$p" ] && continue
    todo="$todo $p"
done
[ -z "$todo" ] && exit 0

WORK="$DIR/.apt"
rm -rf "$WORK"; mkdir -p "$WORK/lists/partial" "$WORK/cache/archives/partial" "$WORK/dl"
echo "deb-src http://deb.debian.org/debian bookworm main" > "$WORK/sources.list"
APT="-o Dir::Etc::SourceList=$WORK/sources.list -o Dir::Etc::SourceParts=/dev/null
     -o Dir::State::Lists=$WORK/lists -o Dir::Cache=$WORK/cache -o APT::Sandbox::User=root"
apt-get $APT -qq update
for p in $todo; do
    rm -rf "$WORK/dl"/*
    (cd "$WORK/dl" && apt-get $APT -qq source --download-only "$p" >/dev/null)
    if [ "$UNPACK" = 0 ]; then
        find "$WORK/dl" -maxdepth 1 -type f -exec cp {} "$DIR" \;
        continue
    fi
    # Unpacked beside its final place and moved there whole, so that an
    # interrupted run leaves nothing that looks finished.
    rm -rf "$DIR/$p.part"
    dpkg-source --no-check -x "$WORK"/dl/*.dsc "$DIR/$p.part" >/dev/null
    mv "$DIR/$p.part" "$DIR/$p"
    echo "Fetched $(basename "$WORK"/dl/*.dsc .dsc)"
done
rm -rf "$WORK"
