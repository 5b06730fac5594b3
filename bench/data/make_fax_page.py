#!/usr/bin/python3
"""Makes the benchmark page of the CCITT fax decoder: an A4 page at 300 dpi
(2480 x 3508) drawn like a scanned letter (lines of glyph-like marks, rules,
a framed halftone picture), encoded by libtiff's Group 4 encoder
(tiffcp -c g4, one strip) and written as the raw stream fax-page-g4.bin.

Run with Debian's Python:  /usr/bin/python3 bench/data/make_fax_page.py [--tiff FILE]
--tiff also keeps the Group 4 TIFF, for timing libtiff on the same data.
"""

import os
import random
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'data', 'ccitt'))
from make_fixtures import pbm_bytes, read_strip, write_tiff  # noqa: E402

W, H = 2480, 3508


def glyph(d, rng, x, y, size):
    """One letter-like mark of about size pixels."""
    w = rng.randint(size // 2, size)
    kind = rng.randint(0, 4)
    stroke = max(2, size // 8)
    if kind == 0:
        d.ellipse([x, y + size // 3, x + w, y + size], outline=1, width=stroke)
    elif kind == 1:
        d.rectangle([x, y, x + stroke, y + size], fill=1)
        d.ellipse([x, y + size // 3, x + w, y + size], outline=1, width=stroke)
    elif kind == 2:
        d.line([x, y + size, x + w // 2, y + size // 3, x + w, y + size], fill=1, width=stroke)
    elif kind == 3:
        d.rectangle([x + w // 2 - stroke // 2, y + size // 3, x + w // 2 + stroke // 2, y + size],
                    fill=1)
    else:
        d.arc([x, y + size // 3, x + w, y + size], 30, 330, fill=1, width=stroke)
    return w


def page():
    im = Image.new('1', (W, H), 0)
    d = ImageDraw.Draw(im)
    rng = random.Random(2480)
    d.rectangle([300, 250, 2180, 262], fill=1)      # a letterhead rule
    y = 350
    while y < H - 300:
        if 1400 < y < 2100:                          # a framed halftone picture
            d.rectangle([300, 1420, 1300, 2080], outline=1, width=4)
            for py in range(1430, 2070, 6):
                for px in range(310, 1290, 6):
                    r = (px + py) % 5
                    d.ellipse([px, py, px + r, py + r], fill=1)
            y = 2120
            continue
        x = 300
        size = 34
        while x < 2180 - size:
            for _ in range(rng.randint(2, 9)):
                x += glyph(d, rng, x, y, size) + 6
            x += 22
        y += 58 + (60 if rng.random() < 0.1 else 0)
    return im


def main():
    keep = sys.argv[2] if len(sys.argv) > 2 and sys.argv[1] == '--tiff' else None
    im = page()
    _, rows = pbm_bytes(im)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, 'page.tif')
        write_tiff(src, W, H, rows)
        out = keep or os.path.join(tmp, 'page-g4.tif')
        subprocess.run(['tiffcp', '-c', 'g4', '-r', str(H), src, out], check=True)
        data = read_strip(out)
    with open(os.path.join(HERE, 'fax-page-g4.bin'), 'wb') as f:
        f.write(data)
    print('make_fax_page: %d x %d, %d bytes of Group 4 data' % (W, H, len(data)))


if __name__ == '__main__':
    main()
