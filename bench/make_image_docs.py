#!/usr/bin/python3
"""Image documents from three producers (img2pdf, reportlab, PIL) and two
hand-made ones, for timing the image tool against other image extractors
(bench/compare_image_tools.sh). Writes into the current directory.

DCT (img2pdf, PIL, reportlab), Flate with the PNG predictor (img2pdf),
indexed Flate (img2pdf), CCITT G4 (img2pdf, PIL), ASCII85 over Flate with
soft masks (reportlab), plain Flate RGB and Flate image masks (hand-made).
"""
import os
import random
import zlib
from PIL import Image, ImageDraw, ImageFilter
import img2pdf
from reportlab.pdfgen import canvas
from reportlab.lib.utils import ImageReader

random.seed(1)

def photo(w, h, seed):
    # A photo-like picture: a fractal, gradients and some noise.
    m = Image.effect_mandelbrot((w, h), (-2 + seed * 0.1, -1.2, 1, 1.2), 100).convert("L")
    g = Image.linear_gradient("L").resize((w, h))
    n = Image.effect_noise((w, h), 30)
    return Image.merge("RGB", (m, g, n)).filter(ImageFilter.SMOOTH)

os.makedirs("src", exist_ok=True)
jpgs, pngs, pals, g4s = [], [], [], []
for i in range(6):
    im = photo(1600, 1200, i)
    p = "src/photo%d.jpg" % i; im.save(p, quality=88); jpgs.append(p)
    p = "src/photo%d.png" % i; im.save(p); pngs.append(p)
    p = "src/pal%d.png" % i; im.quantize(64).save(p); pals.append(p)
    bw = im.convert("L").point(lambda v: 255 if v > 110 else 0).convert("1")
    p = "src/fax%d.tif" % i; bw.save(p, compression="group4"); g4s.append(p)

open("img2pdf-dct.pdf", "wb").write(img2pdf.convert(jpgs))
open("img2pdf-flate.pdf", "wb").write(img2pdf.convert(pngs))
open("img2pdf-indexed.pdf", "wb").write(img2pdf.convert(pals))
open("img2pdf-ccitt.pdf", "wb").write(img2pdf.convert(g4s))

# reportlab: JPEG files stay DCT, other images become Flate; masks from
# transparency.
c = canvas.Canvas("reportlab-mixed.pdf", pagesize=(612, 792))
for i in range(6):
    c.drawImage(jpgs[i], 36, 400, 540, 360)
    im = photo(800, 600, i + 10).convert("RGBA")
    alpha = Image.new("L", im.size, 0)
    ImageDraw.Draw(alpha).ellipse((50, 50, 750, 550), fill=255)
    im.putalpha(alpha)
    c.drawImage(ImageReader(im), 36, 36, 540, 360, mask="auto")
    c.showPage()
c.save()

# PIL's own PDF writer.
ims = [photo(1600, 1200, i + 20) for i in range(6)]
ims[0].save("pil-dct.pdf", save_all=True, append_images=ims[1:], resolution=150)
bws = [im.convert("1") for im in ims]
bws[0].save("pil-bilevel.pdf", save_all=True, append_images=bws[1:], resolution=150)


def hand_doc(path, image_dict, samples):
    """Six pages, each drawing one image XObject with the given samples."""
    objs = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
    kids = []
    n = 3
    for i in range(6):
        data = zlib.compress(samples(i))
        page, content, img = n, n + 1, n + 2
        n += 3
        kids.append(b"%d 0 R" % page)
        objs[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources"
                      b" << /XObject << /M %d 0 R >> >> /Contents %d 0 R >>" % (img, content))
        c = b"0 0 1 rg q 540 0 0 400 36 200 cm /M Do Q"
        objs[content] = b"<< /Length %d >>\nstream\n" % len(c) + c + b"\nendstream"
        objs[img] = (b"<< /Type /XObject /Subtype /Image " + image_dict +
                     b" /Filter /FlateDecode /Length %d >>\nstream\n" % len(data) + data +
                     b"\nendstream")
    objs[2] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count 6 >>"
    out = bytearray(b"%PDF-1.3\n")
    off = {}
    for k in sorted(objs):
        off[k] = len(out)
        out += b"%d 0 obj\n" % k + objs[k] + b"\nendobj\n"
    x = len(out)
    size = max(objs) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    out += b"".join(b"%010d 00000 n \n" % off[k] for k in range(1, size))
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, x)
    with open(path, "wb") as f:
        f.write(out)


hand_doc("hand-flate-rgb.pdf", b"/Width 1600 /Height 1200 /ColorSpace /DeviceRGB /BitsPerComponent 8",
         lambda i: photo(1600, 1200, i + 4).tobytes())
hand_doc("hand-masks.pdf", b"/Width 3200 /Height 2400 /ImageMask true /BitsPerComponent 1",
         lambda i: Image.effect_mandelbrot((3200, 2400), (-2 + i * 0.1, -1.2, 1, 1.2), 60)
         .point(lambda v: 255 if v > 100 else 0).convert("1").tobytes())
