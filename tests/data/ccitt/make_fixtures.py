#!/usr/bin/python3
"""Makes the CCITT fax fixtures: source bitmaps (PBM) and their encodings by
libtiff's own encoders (libtiff-tools), taken out of the TIFF files as raw
streams (one strip, most significant bit first).

Run with Debian's Python from anywhere:  /usr/bin/python3 tests/data/ccitt/make_fixtures.py

For each bitmap NAME.pbm it writes
  NAME-g3.bin     tiffcp -c g3      (one-dimensional, an EOL before each row, RTC)
  NAME-g3-2d.bin  tiffcp -c g3:2d   (mixed one- and two-dimensional rows, tag bits)
  NAME-g4.bin     tiffcp -c g4      (Group 4, EOFB)
and for page.pbm and odd.pbm also
  NAME-g3-fill.bin     tiffcp -c g3:1d:fill  (fill bits before each EOL: EOLs end on bytes)
  NAME-g3-2d-fill.bin  tiffcp -c g3:2d:fill
and for page.pbm also
  page-fax2tiff-g3-2d.bin  fax2tiff reading page-g3.bin, writing 2-D Group 3 without fill
The tools are needed only to remake the fixtures, never by the tests.
"""

import os
import random
import struct
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))


# ---- Bitmaps (1 = black) ----

def page():
    """A fax-width strip of a page: shapes, rules, dithering and text-like marks."""
    w, h = 1728, 72
    im = Image.new('1', (w, h), 0)
    d = ImageDraw.Draw(im)
    d.rectangle([0, 0, 40, 71], fill=1)              # rows that begin black
    d.rectangle([100, 5, 400, 20], outline=1)
    d.ellipse([450, 2, 600, 70], outline=1, width=3)
    d.line([620, 0, 900, 71], fill=1, width=2)
    d.line([900, 0, 620, 71], fill=1)
    rng = random.Random(7)
    for y in range(4, 68, 10):                       # text-like lines of marks
        x = 950
        while x < 1650:
            cw = rng.randint(3, 9)
            d.rectangle([x, y, x + cw, y + rng.randint(4, 7)], fill=1)
            x += cw + rng.randint(2, 5)
    for y in range(30, 50):                          # a checkerboard: a change at every pixel
        for x in range(100, 420):
            if (x + y) & 1:
                im.putpixel((x, y), 1)
    d.rectangle([1700, 0, 1727, 71], fill=1)         # rows that end black
    return im


def wide():
    """Wider than the largest makeup code: runs of 2560 and more."""
    w, h = 6000, 12
    im = Image.new('1', (w, h), 0)
    d = ImageDraw.Draw(im)
    d.rectangle([0, 2, 5999, 3], fill=1)             # a black row across
    d.rectangle([2700, 5, 5800, 7], fill=1)          # a black run of 3101
    d.rectangle([10, 9, 12, 11], fill=1)
    return im


def odd():
    """A width that is not a multiple of 8, with random noise."""
    w, h = 203, 40
    im = Image.new('1', (w, h), 0)
    rng = random.Random(3)
    for y in range(h):
        for x in range(w):
            if rng.random() < (0.5 if y < 20 else 0.08):
                im.putpixel((x, y), 1)
    return im


BITMAPS = [('page', page), ('wide', wide), ('odd', odd)]


# ---- Files ----

def pbm_bytes(im):
    w, h = im.size
    rows = []
    for y in range(h):
        row = bytearray((w + 7) // 8)
        for x in range(w):
            if im.getpixel((x, y)):
                row[x >> 3] |= 0x80 >> (x & 7)
        rows.append(bytes(row))
    return b'P4\n%d %d\n' % (w, h) + b''.join(rows), b''.join(rows)


def write_tiff(path, w, h, data):
    """An uncompressed one-strip bilevel TIFF, 0 = white (as PBM's 0)."""
    tags = [(256, 4, w), (257, 4, h), (258, 3, 1), (259, 3, 1), (262, 3, 0),
            (273, 4, 8), (277, 3, 1), (278, 4, h), (279, 4, len(data))]
    ifd_off = 8 + len(data)
    out = bytearray(b'II*\x00' + struct.pack('<I', ifd_off) + data)
    out += struct.pack('<H', len(tags))
    for tag, typ, val in tags:
        if typ == 3:
            out += struct.pack('<HHIHH', tag, typ, 1, val, 0)
        else:
            out += struct.pack('<HHII', tag, typ, 1, val)
    out += struct.pack('<I', 0)
    with open(path, 'wb') as f:
        f.write(out)


def read_strip(path):
    """The one strip of a TIFF file, bytes most significant bit first."""
    with open(path, 'rb') as f:
        data = f.read()
    e = '<' if data[:2] == b'II' else '>'
    (ifd,) = struct.unpack(e + 'I', data[4:8])
    (n,) = struct.unpack(e + 'H', data[ifd:ifd + 2])
    tags = {}
    for i in range(n):
        tag, typ, count, raw = struct.unpack(e + 'HHI4s', data[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
        size = {3: 2, 4: 4}.get(typ, 1)
        if count * size > 4:
            (off,) = struct.unpack(e + 'I', raw)
            raw = data[off:off + count * size]
        fmt = {3: 'H', 4: 'I'}.get(typ, 'B')
        tags[tag] = struct.unpack(e + fmt * count, raw[:count * size])
    if len(tags[273]) != 1:
        sys.exit('make_fixtures: %s has %d strips' % (path, len(tags[273])))
    strip = data[tags[273][0]:tags[273][0] + tags[279][0]]
    if tags.get(266, (1,))[0] == 2:
        strip = bytes(int('{:08b}'.format(b)[::-1], 2) for b in strip)
    return strip


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        for name, make in BITMAPS:
            im = make()
            w, h = im.size
            pbm, rows = pbm_bytes(im)
            with open(os.path.join(HERE, name + '.pbm'), 'wb') as f:
                f.write(pbm)
            src = os.path.join(tmp, name + '.tif')
            write_tiff(src, w, h, rows)
            comps = [('g3', 'g3:1d'), ('g3-2d', 'g3:2d'), ('g4', 'g4')]
            if name in ('page', 'odd'):
                comps += [('g3-fill', 'g3:1d:fill'), ('g3-2d-fill', 'g3:2d:fill')]
            for suffix, comp in comps:
                out = os.path.join(tmp, '%s-%s.tif' % (name, suffix))
                run(['tiffcp', '-c', comp, '-r', str(h), src, out])
                with open(os.path.join(HERE, '%s-%s.bin' % (name, suffix)), 'wb') as f:
                    f.write(read_strip(out))
            if name == 'page':
                raw = os.path.join(HERE, 'page-g3.bin')
                for suffix, opts in (('fax2tiff-g3-2d', ['-7', '-6', '-p']),):
                    out = os.path.join(tmp, suffix + '.tif')
                    run(['fax2tiff', '-M', '-X', str(w), '-m', '-r', str(h)] + opts +
                        ['-o', out, raw])
                    with open(os.path.join(HERE, 'page-%s.bin' % suffix), 'wb') as f:
                        f.write(read_strip(out))
    print('make_fixtures: done')


if __name__ == '__main__':
    main()
