#!/usr/bin/python3
"""Writes documents as today's producers write them, next to this script,
with the images the image tool must write for them:

- pil-mixed.pdf (Pillow's PDF writer, three pages): a 1-bit image (CCITT
  Group 4, /BlackIs1 true), a 16-colour palette image (Indexed with a high
  index of 255 over a 48-byte lookup string) and an RGB JPEG.
- img2pdf-modern.pdf (img2pdf, four pages): a 16-bit gray PNG, an RGB PNG
  with an ICC profile (ICCBased), a progressive RGB JPEG and a progressive
  gray JPEG (both written by PIL's libjpeg).
- colour-spaces.pdf (hand-written, one page): Separation /Black over
  DeviceGray with an exponential tint transform, Separation over ICCBased
  RGB with a PostScript calculator transform, a stitching transform,
  Indexed over ICCBased, an image mask without /BitsPerComponent whose data
  is short, an inline JPEG whose comment holds " EI " and a JPX image.

For every image NAME-NNN.ppm / .pbm holds what the tool must write (from
the source pixels; JPEG images as PIL's libjpeg decodes them, which the
tool matches within 3 levels), and NAME.count the number of images that
"mutool extract" finds in the document.

Run: /usr/bin/python3 tests/data/images/make_modern_fixtures.py
(needs Pillow, img2pdf and mutool; the tests need none of them)
"""
import glob
import io
import os
import subprocess
import tempfile
import zlib

from PIL import Image, ImageCms, ImageDraw

from make_image_fixtures import stream, write_pdf

HERE = os.path.dirname(os.path.abspath(__file__))


def ppm(im):
    im = im.convert("RGB")
    return b"P6\n%d %d\n255\n" % im.size + im.tobytes()


def pbm(w, h, rows):
    return b"P4\n%d %d\n" % (w, h) + rows


def save(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def mutool_count(pdf):
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["mutool", "extract", os.path.abspath(pdf)], cwd=tmp, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return len([f for f in os.listdir(tmp) if f.startswith("image-")])


def jpeg_bytes(im, **opts):
    buf = io.BytesIO()
    im.save(buf, "JPEG", **opts)
    return buf.getvalue()


def picture(w, h, seed):
    im = Image.new("RGB", (w, h))
    for y in range(h):
        for x in range(w):
            im.putpixel((x, y), ((x * 13 + seed) % 256, (y * 29 + x * 3) % 256,
                                 (x * y + seed * 7) % 256))
    return im


# ---- Pillow ----

def pil_mixed():
    bw = Image.new("1", (45, 21), 1)
    d = ImageDraw.Draw(bw)
    d.rectangle([3, 2, 20, 10], fill=0)
    d.ellipse([22, 4, 44, 20], outline=0)
    d.line([0, 20, 44, 0], fill=0)
    pal = Image.new("P", (16, 8))
    pal.putpalette([(i * 16 + k * 5) % 256 for i in range(16) for k in range(3)])
    for y in range(8):
        for x in range(16):
            pal.putpixel((x, y), (x + 3 * y) % 16)
    # One hue throughout, so that the writer's 4:2:0 chroma decodes the same
    # with and without interpolation (within 3 levels).
    rgb = Image.new("RGB", (24, 16))
    for y in range(16):
        for x in range(24):
            v = 4 * x + 5 * y
            rgb.putpixel((x, y), (60 + v, 30 + v, 20 + v))
    path = os.path.join(HERE, "pil-mixed.pdf")
    bw.save(path, save_all=True, append_images=[pal, rgb])
    save("pil-mixed-000.ppm", ppm(bw))
    save("pil-mixed-001.ppm", ppm(pal))
    # The JPEG as the writer embedded it, decoded by libjpeg.
    data = open(path, "rb").read()
    start = data.index(b"\xff\xd8")
    end = data.index(b"\xff\xd9", start) + 2
    save("pil-mixed-002.ppm", ppm(Image.open(io.BytesIO(data[start:end]))))
    save("pil-mixed.count", b"%d\n" % mutool_count(path))


# ---- img2pdf ----

def img2pdf_modern():
    with tempfile.TemporaryDirectory() as tmp:
        g16 = Image.new("I;16", (20, 6))
        for y in range(6):
            for x in range(20):
                g16.putpixel((x, y), (x * 3000 + y * 1111) % 65536)
        p1 = os.path.join(tmp, "gray16.png")
        g16.save(p1)
        icc = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
        rgb = picture(12, 9, 2)
        p2 = os.path.join(tmp, "icc.png")
        rgb.save(p2, icc_profile=icc)
        prog = picture(32, 24, 9)
        p3 = os.path.join(tmp, "progressive.jpg")
        with open(p3, "wb") as f:
            f.write(jpeg_bytes(prog, quality=90, progressive=True, subsampling=0))
        gray = picture(20, 12, 4).convert("L")
        p4 = os.path.join(tmp, "gray-progressive.jpg")
        with open(p4, "wb") as f:
            f.write(jpeg_bytes(gray, quality=75, progressive=True))
        path = os.path.join(HERE, "img2pdf-modern.pdf")
        subprocess.run(["img2pdf", "--nodate", "-o", path, p1, p2, p3, p4], check=True)
        # 16-bit samples come out as their high byte.
        g8 = Image.frombytes("L", g16.size,
                             bytes(g16.getpixel((x, y)) >> 8 for y in range(6) for x in range(20)))
        save("img2pdf-modern-000.ppm", ppm(g8))
        save("img2pdf-modern-001.ppm", ppm(rgb))
        save("img2pdf-modern-002.ppm", ppm(Image.open(p3)))
        save("img2pdf-modern-003.ppm", ppm(Image.open(p4)))
        save("img2pdf-modern.count", b"%d\n" % mutool_count(path))


# ---- Hand-written ----

def colour_spaces():
    tints = bytes([0, 64, 128, 255])
    profile = stream(b"/N 3 /Alternate /DeviceRGB", b"not read")
    jpeg_src = picture(8, 8, 3)
    jpeg = jpeg_bytes(jpeg_src, quality=90, subsampling=0)
    # A comment segment holding " EI " right after the SOI marker.
    comment = b"\xff\xfe\x00\x06 EI "
    jpeg = jpeg[:2] + comment + jpeg[2:]
    content = (b"q /I0 Do Q q /I1 Do Q q /I2 Do Q q /I3 Do Q q /I4 Do Q "
               b"BI /W 8 /H 8 /CS /RGB /BPC 8 /F /DCT ID " + jpeg + b" EI "
               b"q /I5 Do Q")
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
           b"/Resources << /XObject << /I0 10 0 R /I1 11 0 R /I2 12 0 R /I3 13 0 R "
           b"/I4 14 0 R /I5 15 0 R >> >> >>",
        4: stream(b"", content),
        # /Black over gray: tint t gives gray 1 - t.
        10: stream(b"/Type /XObject /Subtype /Image /Width 4 /Height 1 /BitsPerComponent 8 "
                   b"/ColorSpace [/Separation /Black /DeviceGray "
                   b"<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]", tints),
        # A spot colour over ICCBased RGB: t gives (1, 1 - t, 1 - t).
        11: stream(b"/Type /XObject /Subtype /Image /Width 4 /Height 1 /BitsPerComponent 8 "
                   b"/ColorSpace [/Separation /Red [/ICCBased 20 0 R] 21 0 R]", tints),
        # Stitching: gray 2t below t = 0.5, 2 - 2t above.
        12: stream(b"/Type /XObject /Subtype /Image /Width 4 /Height 1 /BitsPerComponent 8 "
                   b"/ColorSpace [/Separation /S /DeviceGray << /FunctionType 3 /Domain [0 1] "
                   b"/Bounds [0.5] /Encode [0 1 0 1] /Functions ["
                   b"<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
                   b"<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>] >>]", tints),
        # Indexed over ICCBased RGB.
        13: stream(b"/Type /XObject /Subtype /Image /Width 3 /Height 1 /BitsPerComponent 8 "
                   b"/ColorSpace [/Indexed [/ICCBased 20 0 R] 2 <ff0000 00ff00 0000ff>]",
                   bytes([2, 1, 0])),
        # A mask without /BitsPerComponent and one row of its two.
        14: stream(b"/Type /XObject /Subtype /Image /Width 10 /Height 2 /ImageMask true",
                   bytes([0xF0, 0x3F])),
        15: stream(b"/Type /XObject /Subtype /Image /Width 2 /Height 2 /Filter /JPXDecode",
                   b"\x00\x00\x00\x0cjP  \r\n\x87\n not decoded"),
        20: profile,
        21: stream(b"/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]",
                   b"{ 1 exch sub 1 exch dup }"),
    }
    write_pdf(os.path.join(HERE, "colour-spaces.pdf"), objects)
    save("colour-spaces-000.ppm", b"P6\n4 1\n255\n" + bytes(
        v for t in tints for v in [255 - t] * 3))
    save("colour-spaces-001.ppm", b"P6\n4 1\n255\n" + bytes(
        v for t in tints for v in (255, 255 - t, 255 - t)))

    def stitch(t):
        x = t / 255
        g = 2 * x if x < 0.5 else 1 - (2 * x - 1)
        return int(g * 255 + 0.5)
    save("colour-spaces-002.ppm", b"P6\n4 1\n255\n" + bytes(
        v for t in tints for v in [stitch(t)] * 3))
    save("colour-spaces-003.ppm", b"P6\n3 1\n255\n" + bytes([0, 0, 255, 0, 255, 0, 255, 0, 0]))
    save("colour-spaces-004.pbm", pbm(10, 2, bytes([0xF0, 0x3F, 0, 0])))
    save("colour-spaces-005.jpg", jpeg)
    save("colour-spaces-005.ppm", ppm(Image.open(io.BytesIO(jpeg))))
    save("colour-spaces-006.jp2", b"\x00\x00\x00\x0cjP  \r\n\x87\n not decoded")
    save("colour-spaces.count", b"%d\n" % mutool_count(os.path.join(HERE, "colour-spaces.pdf")))


def main():
    for old in glob.glob(os.path.join(HERE, "pil-mixed*")) + glob.glob(
            os.path.join(HERE, "img2pdf-modern*")) + glob.glob(
            os.path.join(HERE, "colour-spaces*")):
        os.remove(old)
    pil_mixed()
    img2pdf_modern()
    colour_spaces()
    print("make_modern_fixtures: done")


if __name__ == "__main__":
    main()
