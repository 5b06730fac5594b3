#!/bin/bash
# Times pictorn against `mutool extract`, pictorn's PPM files of JPEG images
# against djpeg decoding the same JPEG data to PPM, and `pictorn -j` against
# pypdf's image extraction, side by side in one run, on the documents that
# bench/make_image_docs.py writes. Each figure is the best of five runs, in
# CPU milliseconds of the tool's process (perf stat task-clock), and the
# ratios are pictorn's time over the other tool's (below 1: pictorn is
# faster). The djpeg column is for documents with JPEG images only: djpeg
# decodes each .jpg file that `pictorn -j` writes into a PPM file, all in
# one run.
#
#   bash bench/compare_image_tools.sh [pictorn-binary]     (or: make bench-images)
# Needs perf, mupdf-tools, libjpeg-turbo-progs, img2pdf, python3-reportlab,
# python3-pypdf, python3-pil.
set -euo pipefail
src=$(cd "$(dirname "$0")" && pwd)
pictorn=$(realpath "${1:-$src/../build/pictorn}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
/usr/bin/python3 "$src/make_image_docs.py" >/dev/null 2>&1

# Best of five, CPU milliseconds; every run writes into a fresh directory.
best() {
  local b=999999 t
  for _ in 1 2 3 4 5; do
    rm -rf out && mkdir out
    (cd out && perf stat -x, -e task-clock -o ../time.txt "$@" >/dev/null 2>&1) || true
    t=$(awk -F, '/task-clock/ { printf "%d", $1 }' time.txt)
    (( t < b )) && b=$t
  done
  echo "$b"
}

printf "%-22s %9s %9s %6s   %9s %6s   %9s %9s %6s\n" document pictorn mutool ratio djpeg ratio \
  "pictorn-j" pypdf ratio
for d in *.pdf; do
  a=$(best "$pictorn" "../$d" p)
  b=$(best mutool extract "../$d")
  c=$(best "$pictorn" -j "../$d" p)
  e=$(best /usr/bin/python3 "$src/pypdf_extract_images.py" "../$d" p)
  # The JPEG data of the document, and djpeg over all of it.
  rm -rf jpeg && mkdir jpeg
  (cd jpeg && "$pictorn" -j "../$d" p >/dev/null 2>&1) || true
  if ls jpeg/*.jpg >/dev/null 2>&1 && command -v djpeg >/dev/null; then
    cat >djpeg-all.sh <<EOS
for f in $work/jpeg/*.jpg; do djpeg -ppm -outfile "\$(basename "\$f" .jpg).ppm" "\$f"; done
EOS
    j=$(best bash "$work/djpeg-all.sh")
    jr=$(printf "%6.2f" "$(echo "$a / ($j + 0.001)" | bc -l)")
    j="${j}ms"
  else
    j="-"
    jr="     -"
  fi
  printf "%-22s %7dms %7dms %6.2f   %9s %6s   %7dms %7dms %6.2f\n" "$d" "$a" "$b" \
    "$(echo "$a / ($b + 0.001)" | bc -l)" "$j" "$jr" "$c" "$e" "$(echo "$c / ($e + 0.001)" | bc -l)"
done
