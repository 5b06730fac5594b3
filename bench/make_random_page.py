#!/usr/bin/python3
"""Writes a one-page document whose glyphs are drawn one at a time in random
order (the layout's worst case for placing runs):

    /usr/bin/python3 bench/make_random_page.py OUT.pdf [GLYPHS]

GLYPHS defaults to 200000: lines of 100 glyphs, 6 units apart, at 7 units
per line, on a page as large as they need. Seeded, so the document is the
same every time. Needs only Python."""

import random
import sys
import zlib


def main():
    out = sys.argv[1]
    glyphs = int(sys.argv[2]) if len(sys.argv) > 2 else 200000
    per_line = 100
    lines = (glyphs + per_line - 1) // per_line
    height = 20 + 7 * lines
    rng = random.Random(29)
    cells = list(range(glyphs))
    rng.shuffle(cells)
    ops = ['BT /F1 6 Tf']
    for cell in cells:
        line, col = divmod(cell, per_line)
        ch = chr(ord('a') + (line * 7 + col) % 26)
        ops.append('1 0 0 1 %d %d Tm (%s) Tj' % (10 + 6 * col, height - 10 - 7 * line, ch))
    ops.append('ET')
    content = zlib.compress('\n'.join(ops).encode('latin-1'), 6)
    objs = [
        b'<< /Type /Catalog /Pages 2 0 R >>',
        b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
        ('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 620 %d] /Contents 4 0 R '
         '/Resources << /Font << /F1 5 0 R >> >> >>' % height).encode(),
        b'<< /Length %d /Filter /FlateDecode >>\nstream\n' % len(content) + content +
        b'\nendstream',
        b'<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>',
    ]
    data = b'%PDF-1.4\n'
    offsets = []
    for i, obj in enumerate(objs):
        offsets.append(len(data))
        data += b'%d 0 obj\n' % (i + 1) + obj + b'\nendobj\n'
    xref = len(data)
    data += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
    for off in offsets:
        data += b'%010d 00000 n \n' % off
    data += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, xref)
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
