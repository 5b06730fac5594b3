#!/usr/bin/python3
"""Writes samples/sample.pdf: a hand-made two-page PDF 1.3 document with
uncompressed content streams showing a few lines of Helvetica text, two
images (a Flate-compressed RGB image XObject on the first page, an inline
image mask on the second) and a cross-reference table whose offsets are
computed here.

Run from the repository root: /usr/bin/python3 tools/make_sample.py
"""
import os
import zlib

PAGES = [
    [
        (72, 720, 24, "Vellix sample document"),
        (72, 680, 12, "This is the first page of a small hand-made PDF file."),
        (72, 664, 12, "It is written by tools/make_sample.py with computed offsets."),
        (72, 648, 12, "Its content streams are not compressed."),
    ],
    [
        (72, 720, 18, "Second page"),
        (72, 690, 12, "The quick brown fox jumps over the lazy dog."),
        (72, 674, 12, "Text in parentheses (like this) is escaped in the file."),
    ],
]


def pdf_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


# The first page's image: 48 x 32 RGB samples, a colour gradient.
IMAGE_W, IMAGE_H = 48, 32


def image_samples():
    out = bytearray()
    for y in range(IMAGE_H):
        for x in range(IMAGE_W):
            out += bytes((x * 255 // (IMAGE_W - 1), y * 255 // (IMAGE_H - 1), 160))
    return bytes(out)


# The second page's inline image mask: 16 x 8, a checkerboard of 4 x 4
# squares, one bit per pixel (two bytes per row).
def mask_rows():
    out = bytearray()
    for y in range(8):
        out += b"\xf0\xf0" if (y // 4) % 2 == 0 else b"\x0f\x0f"
    return bytes(out)


# What each page draws after its text.
PAGE_IMAGES = [
    b"q 96 0 0 64 72 560 cm /Im1 Do Q\n",
    b"q 64 0 0 32 72 600 cm BI /W 16 /H 8 /IM true /BPC 1 ID " + mask_rows() + b"\nEI Q\n",
]


def content(lines, images):
    ops = []
    for x, y, size, text in lines:
        ops.append("BT /F1 %d Tf %d %d Td %s Tj ET" % (size, x, y, pdf_string(text)))
    return ("\n".join(ops) + "\n").encode("latin-1") + images


def build():
    n_pages = len(PAGES)
    font_num = 3 + 2 * n_pages
    info_num = font_num + 1
    image_num = info_num + 1
    page_nums = [3 + 2 * i for i in range(n_pages)]
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: ("<< /Type /Pages /Kids [%s] /Count %d >>"
            % (" ".join("%d 0 R" % n for n in page_nums), n_pages)).encode(),
        font_num: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica"
                  b" /Encoding /WinAnsiEncoding >>",
        info_num: b"<< /Title (Vellix sample) /Producer (make_sample.py) >>",
    }
    image_data = zlib.compress(image_samples(), 9)
    objects[image_num] = (
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB"
        b" /BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n"
        % (IMAGE_W, IMAGE_H, len(image_data))) + image_data + b"\nendstream"
    for i, lines in enumerate(PAGES):
        page, contents = page_nums[i], page_nums[i] + 1
        objects[page] = (
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]"
            " /Resources << /Font << /F1 %d 0 R >> /XObject << /Im1 %d 0 R >>"
            " /ProcSet [/PDF /Text /ImageC /ImageB] >>"
            " /Contents %d 0 R >>" % (font_num, image_num, contents)).encode()
        data = content(lines, PAGE_IMAGES[i])
        objects[contents] = (b"<< /Length %d >>\nstream\n" % len(data)) + data + b"endstream"

    out = bytearray(b"%PDF-1.3\n")
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    xref = len(out)
    size = max(objects) + 1
    out += b"xref\n0 %d\n" % size
    out += b"0000000000 65535 f \n"
    for num in range(1, size):
        out += b"%010d 00000 n \n" % offsets[num]
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info %d 0 R >>\n" % (size, info_num)
    out += b"startxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, "samples", "sample.pdf")
    with open(path, "wb") as f:
        f.write(build())


if __name__ == "__main__":
    main()
