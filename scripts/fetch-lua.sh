#!/bin/sh
# Puts Debian's pristine Lua 5.1.5 source tarball at $1, checked by its hash.
# A tarball the user already has (PP_LUA_TARBALL, or $1 itself) is used as is;
# otherwise scripts/fetch-source.sh fetches it from Debian's source archive.
set -e
OUT="$1"
SHA=2640fc56a795f29d28ef15e13c34a47e223960b0240e8cb0a82d9b0738695333
NAME=lua5.1_5.1.5.orig.tar.gz

check() { echo "$SHA  $1" | sha256sum -c --status; }

if [ -n "$PP_LUA_TARBALL" ] && [ -f "$PP_LUA_TARBALL" ]; then
    check "$PP_LUA_TARBALL" || { echo "$PP_LUA_TARBALL: wrong checksum" >&2; exit 1; }
    [ "$PP_LUA_TARBALL" -ef "$OUT" ] || cp "$PP_LUA_TARBALL" "$OUT"
    exit 0
fi
if [ -f "$OUT" ] && check "$OUT"; then exit 0; fi

WORK="$(dirname "$OUT")/lua-src"
rm -rf "$WORK"
sh "$(dirname "$0")/fetch-source.sh" --download-only "$WORK" lua5.1
check "$WORK/$NAME" || { echo "$NAME: wrong checksum" >&2; exit 1; }
cp "$WORK/$NAME" "$OUT"
rm -rf "$WORK"
