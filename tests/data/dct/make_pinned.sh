#!/bin/sh
# Makes the pinned-*.jpg fixtures (make_pinned.py) and writes beside each the
# samples that the decoder of the given build tree's sources delivers for
# it (dump_samples.cc over that tree's libraries). Run from this directory:
#   sh make_pinned.sh ../../../build
set -eu
build=$1
root=../../..
/usr/bin/python3 make_pinned.py
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -O1 -I"$root/core/objects" -I"$root/core/base" -I"$root/core/crypto" \
  -I"$root/foundation" -I"$root/tests" dump_samples.cc "$root/tests/support/MemStream.cc" \
  "$build/libvellixobjects.a" "$build/libvellixcrypto.a" "$build/libvellixbase.a" \
  "$build/libvellixfoundation.a" -o "$tmp/dump_samples"
for f in pinned-*.jpg; do
  "$tmp/dump_samples" "$f" "${f%.jpg}.raw"
done
