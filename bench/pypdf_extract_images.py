#!/usr/bin/python3
"""The image extraction of pypdf, for timing: every image of every page of
argv[1] into argv[2]-NNN.<ext>, as pypdf hands it out."""
import sys

from pypdf import PdfReader

reader = PdfReader(sys.argv[1])
n = 0
for page in reader.pages:
    for img in page.images:
        ext = img.name[img.name.rfind("."):] if "." in img.name else ""
        with open("%s-%03d%s" % (sys.argv[2], n, ext), "wb") as f:
            f.write(img.data)
        n += 1
