#!/usr/bin/python3
"""Writes the image-tool fixtures next to this script: hand-made PDF 1.3
documents with computed offsets.

- images.pdf, two pages. Page 1: an 8-bit gray image, an RGB image
  compressed with Flate and the PNG predictor, and an inline image mask
  whose data contains the bytes "EI". Page 2: a JPEG image (DCTDecode,
  encoded by PIL) and a 2-bit indexed image in a form XObject.
- separation.pdf, one page: the text "Before", an inline 8-bit Separation
  image over DeviceCMYK with a sampled tint function, the text "After".

Run: /usr/bin/python3 tests/data/images/make_image_fixtures.py
"""
import io
import os
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def stream(entries, data):
    return (b"<< %s /Length %d >>\nstream\n" % (entries, len(data))) + data + b"\nendstream"


def write_pdf(path, objects):
    out = bytearray(b"%PDF-1.3\n")
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    xref = len(out)
    size = max(objects) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for num in range(1, size):
        if num in offsets:
            out += b"%010d 00000 n \n" % offsets[num]
        else:
            out += b"0000000000 00001 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    with open(path, "wb") as f:
        f.write(bytes(out))


def png_rows(rows, bpp):
    """PNG predictor data: every row with the Sub filter (tag 1)."""
    out = bytearray()
    for row in rows:
        out.append(1)
        for i, c in enumerate(row):
            left = row[i - bpp] if i >= bpp else 0
            out.append((c - left) & 0xFF)
    return bytes(out)


def images_pdf():
    gray = bytes([0, 40, 80, 120, 160, 200, 240, 255, 128, 64, 32, 16])  # 4 x 3
    rgb_rows = [bytes(v for x in range(5) for v in (x * 60, y * 80, 200 - x * 40))
                for y in range(4)]  # 5 x 4
    rgb = zlib.compress(png_rows(rgb_rows, 3))
    # 12 x 2 mask, 2 bytes per row; the second row is "EI".
    mask = b"\xf0\x30" + b"EI"
    jpeg_image = Image.new("RGB", (16, 8))
    for y in range(8):
        for x in range(16):
            jpeg_image.putpixel((x, y), (x * 16, 255 - y * 32, 90))
    buf = io.BytesIO()
    jpeg_image.save(buf, format="JPEG", quality=85)
    jpeg = buf.getvalue()
    indexed = bytes([0x1B, 0xE4])  # 4 x 2, indices 0 1 2 3 / 3 2 1 0

    page1 = (b"q 40 0 0 30 72 700 cm /Gray Do Q\n"
             b"q 50 0 0 40 72 600 cm /Rgb Do Q\n"
             b"q 24 0 0 4 72 500 cm BI /W 12 /H 2 /IM true /BPC 1 ID " + mask + b"\nEI Q\n")
    page2 = (b"q 160 0 0 80 72 600 cm /Jpeg Do Q\n"
             b"/Form Do\n")
    form = b"q 40 0 0 20 72 400 cm /Pal Do Q\n"
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources"
           b" << /XObject << /Gray 10 0 R /Rgb 11 0 R >> >> /Contents 5 0 R >>",
        4: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources"
           b" << /XObject << /Jpeg 12 0 R /Form 13 0 R >> >> /Contents 6 0 R >>",
        5: stream(b"", page1),
        6: stream(b"", page2),
        10: stream(b"/Type /XObject /Subtype /Image /Width 4 /Height 3 /ColorSpace /DeviceGray"
                   b" /BitsPerComponent 8", gray),
        11: stream(b"/Type /XObject /Subtype /Image /Width 5 /Height 4 /ColorSpace /DeviceRGB"
                   b" /BitsPerComponent 8 /Filter /FlateDecode"
                   b" /DecodeParms << /Predictor 15 /Colors 3 /Columns 5 >>", rgb),
        12: stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 8 /ColorSpace /DeviceRGB"
                   b" /BitsPerComponent 8 /Filter /DCTDecode", jpeg),
        13: stream(b"/Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 612 792]"
                   b" /Resources << /XObject << /Pal 14 0 R >> /ColorSpace << /P 15 0 R >> >>",
                   form),
        14: stream(b"/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /P"
                   b" /BitsPerComponent 2", indexed),
        15: b"[/Indexed /DeviceRGB 3 <ff0000 00ff00 0000ff ffffff>]",
    }
    write_pdf(os.path.join(HERE, "images.pdf"), objects)


def separation_pdf():
    # Tint t: C = M = Y = K = t; 4 x 2 samples, one byte each.
    func = stream(b"/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Size [2]"
                  b" /BitsPerSample 8", bytes([0, 0, 0, 0, 255, 255, 255, 255]))
    samples = bytes([0, 64, 128, 255, 255, 128, 64, 0])
    content = (b"BT /F1 12 Tf 72 720 Td (Before) Tj ET\n"
               b"q 40 0 0 20 72 690 cm BI /W 4 /H 2 /CS /Sep /BPC 8 ID " + samples + b"\nEI Q\n"
               b"BT /F1 12 Tf 72 660 Td (After) Tj ET\n")
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources"
           b" << /Font << /F1 5 0 R >> /ColorSpace << /Sep [/Separation /Spot /DeviceCMYK 6 0 R] >>"
           b" >> /Contents 4 0 R >>",
        4: stream(b"", content),
        5: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        6: func,
    }
    write_pdf(os.path.join(HERE, "separation.pdf"), objects)


if __name__ == "__main__":
    images_pdf()
    separation_pdf()
