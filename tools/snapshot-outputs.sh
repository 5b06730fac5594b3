#!/bin/sh
# Runs both tools on every PDF under tests/ (and any further folders given)
# in the four modes (scrivlet default, scrivlet -raw, pictorn, pictorn -j)
# and keeps each run's output files, messages and exit status in one folder
# per document, so that two builds can be compared byte for byte:
#
#   sh tools/snapshot-outputs.sh build /tmp/before
#   ... change, rebuild ...
#   sh tools/snapshot-outputs.sh build /tmp/after
#   diff -r /tmp/before /tmp/after && echo identical
#
# Each run is limited to 60 s of CPU time; documents are taken in sorted order.
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 <build-dir> <snapshot-dir> [<folder-of-pdfs> ...]" >&2
  exit 1
fi
build=$1
out=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
scrivlet=$(cd "$build" && pwd)/scrivlet
pictorn=$(cd "$build" && pwd)/pictorn
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
list=$(mktemp)
trap 'rm -f "$list"' EXIT
{
  (cd "$root" && find tests -name '*.pdf' -type f)
  for dir in "$@"; do find "$dir" -name '*.pdf' -type f; done
} | LC_ALL=C sort >"$list"
n=0
while IFS= read -r doc; do
  dest=$out/$(printf '%s' "$doc" | tr '/' '_')
  mkdir -p "$dest/images" "$dest/jpeg"
  # The tools are run from an empty folder so that no configuration file of
  # the user's changes what they write.
  # Documents of the tree are named relative to its root, as in messages.
  (
    cd "$root"
    ulimit -t 60
    export HOME="$dest"
    status=0; "$scrivlet" "$doc" "$dest/text.txt" 2>"$dest/text.err" || status=$?
    echo "$status" >"$dest/text.status"
    status=0; "$scrivlet" -raw "$doc" "$dest/raw.txt" 2>"$dest/raw.err" || status=$?
    echo "$status" >"$dest/raw.status"
    status=0; "$pictorn" "$doc" "$dest/images/img" 2>"$dest/images.err" || status=$?
    echo "$status" >"$dest/images.status"
    status=0; "$pictorn" -j "$doc" "$dest/jpeg/img" 2>"$dest/jpeg.err" || status=$?
    echo "$status" >"$dest/jpeg.status"
  ) || true
  # Messages that name an output file name it under the snapshot's own
  # folder: that part is written as @OUT@, so that two snapshots compare.
  for err in "$dest"/*.err; do
    sed "s|$dest|@OUT@|g" "$err" >"$err.tmp" && mv "$err.tmp" "$err"
  done
  n=$((n + 1))
done <"$list"
echo "$n documents in $out"
