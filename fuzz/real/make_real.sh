#!/bin/sh
# Makes the real-world seed documents of this folder with Debian's tools
# (qpdf, mupdf-tools, img2pdf, ghostscript), from the regression documents
# and image fixtures of tests/data. fuzz/make_corpus.py copies them into the
# corpora of the document targets. Run from anywhere:  sh fuzz/real/make_real.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../tests/data"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Cross-reference and object streams (PDF 1.5) from a ghostscript letter.
qpdf --object-streams=generate "$data/regression/gs-letter.pdf" "$here/qpdf-objstm.pdf"
# The same, every stream uncompressed and the objects in QDF layout.
qpdf --qdf --object-streams=disable "$data/regression/rl-report.pdf" "$here/qpdf-qdf.pdf"
# mupdf's writer: compressed streams, garbage collected, from the LZW document.
mutool clean -gg -z "$data/regression/rl-lzw.pdf" "$here/mutool-clean.pdf"
# mupdf's page description format: text in a standard font and a path.
cat > "$tmp/page.txt" <<'PAGE'
%%MediaBox 0 0 300 200
%%Font Helv Helvetica
BT /Helv 14 Tf 20 150 Td (A page written by mutool create) Tj ET
0 0 1 rg 20 20 100 50 re f
PAGE
mutool create -o "$here/mutool-create.pdf" "$tmp/page.txt"
# A JPEG image placed on a page.
img2pdf -o "$here/img2pdf-jpeg.pdf" "$data/images/photo.jpg"
# ghostscript from PostScript: text in two fonts and an image.
cat > "$tmp/doc.ps" <<'PS'
%!PS
/Times-Roman findfont 18 scalefont setfont 72 700 moveto (Seed text from PostScript) show
/Courier findfont 10 scalefont setfont 72 680 moveto (fixed-pitch line, 0123456789) show
gsave 72 500 translate 64 64 scale 8 8 8 [8 0 0 -8 0 8]
{<00ff00ff00ff00ffff00ff00ff00ff00>} image grestore
showpage
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$here/gs-ps.pdf" "$tmp/doc.ps"
ls -l "$here"/*.pdf
