#!/bin/sh
# Makes a long document for timing scrivlet's page workers: the regression
# documents of tests/data/regression put one after another with qpdf until
# the document has PAGES pages (default 10000). Each repetition is a copy of
# its own (qpdf would share the objects of a file named twice), so that the
# document is like a merged archive: every page has its own content and
# fonts.
#
#   sh bench/make_long_document.sh OUT.pdf [PAGES]
#
# Then, for example, with "jobs 4" in a configuration file under $HOME:
#   /usr/bin/time -f '%e s wall, %U+%S s CPU' build/scrivlet OUT.pdf /dev/null
# Not part of the tests; needs qpdf.
set -eu
if [ $# -lt 1 ]; then
  echo "usage: $0 <out.pdf> [<pages>]" >&2
  exit 1
fi
out=$1
pages=${2:-10000}
dir=$(cd "$(dirname "$0")/../tests/data/regression" && pwd)
copies=$(mktemp -d)
trap 'rm -rf "$copies"' EXIT
set --
total=0
n=0
while [ "$total" -lt "$pages" ]; do
  n=$((n + 1))
  for f in gs-manual.pdf gs-letter.pdf rl-a85-flate.pdf rl-columns.pdf rl-lzw.pdf rl-report.pdf; do
    cp "$dir/$f" "$copies/$n-$f"
    set -- "$@" "$copies/$n-$f"
    total=$((total + $(qpdf --show-npages "$dir/$f")))
  done
done
qpdf --empty --pages "$@" -- "$copies/all.pdf"
qpdf --empty --pages "$copies/all.pdf" "1-$pages" -- "$out"
qpdf --show-npages "$out"
