#!/usr/bin/python3
"""Writes the Unicode text fixtures of this folder.

    /usr/bin/python3 tests/data/text/make_unicode_fixtures.py

Needs python3-reportlab, python3-fonttools and fonts-dejavu-core
(/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf).

- rl-ttf.pdf: reportlab's TrueType embedding of DejaVuSans: simple fonts,
  subsets of up to 256 glyphs whose codes have no glyph names, each with a
  ToUnicode map.
- identity-*.pdf: Type 0 fonts with Identity-H encoding over a CIDFontType2
  descendant of collection Adobe-Identity (a DejaVuSans subset that keeps
  its glyph ids, CIDToGIDMap /Identity, /W widths and a ToUnicode map), the
  way office suites and browsers write text. identity-mixed.pdf has a second
  page in Identity-V.

The expected texts (*.txt beside them) are the text tool's output, checked
by eye against the text below; the script does not write them.
"""

import io
import os
import sys

from fontTools.ttLib import TTFont as FTFont
from fontTools import subset as ftsubset

from make_text_fixtures import Pdf

HERE = os.path.dirname(os.path.abspath(__file__))
DEJAVU = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'

LATIN = [
    'Caf\u00e9 au lait, na\u00efve fa\u00e7ade, \u00e0 la carte.',
    '\u201cQuoted\u201d \u2014 and \u2018single\u2019 \u2026 the end.',
    'Z\u00fcrich costs 10 \u20ac, 5 \u00a3 and 3 \u00a5; \u00bd of \u00be.',
    'Stra\u00dfe, \u0141\u00f3d\u017a, \u0160koda, \u0152uvre, fjord.',
]
GREEK_CYRILLIC = [
    '\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u03ba\u03b1\u03b9 '
    '\u0420\u0443\u0441\u0441\u043a\u0438\u0439 \u0442\u0435\u043a\u0441\u0442.',
    '\u0391\u03b8\u03ae\u03bd\u03b1, \u041c\u043e\u0441\u043a\u0432\u0430, Sofia.',
]
LIGATURES = ['\ufb01ne \ufb02ow \ufb00 e\ufb03cient', 'smile \U0001d400 math bold A']


def reportlab_doc():
    from reportlab import rl_config
    rl_config.invariant = 1
    from reportlab.pdfgen import canvas
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    pdfmetrics.registerFont(TTFont('DejaVuSans', DEJAVU))
    path = os.path.join(HERE, 'rl-ttf.pdf')
    c = canvas.Canvas(path, pagesize=(612, 792))
    c.setFont('DejaVuSans', 12)
    y = 720
    for line in LATIN + GREEK_CYRILLIC:
        c.drawString(72, y, line)
        y -= 18
    c.showPage()
    c.save()


def utf16(s):
    return s.encode('utf-16-be').hex().upper()


class IdentityFont:
    """A DejaVuSans subset as a Type 0 font; codes are glyph ids."""

    def __init__(self, text):
        self.ft = FTFont(DEJAVU)
        self.cmap = self.ft.getBestCmap()
        self.upem = self.ft['head'].unitsPerEm
        self.gids = {}
        for ch in sorted(set(text)):
            name = self.cmap.get(ord(ch))
            if name is None:
                sys.exit('DejaVuSans lacks U+%04X' % ord(ch))
            self.gids[ch] = self.ft.getGlyphID(name)

    def encode(self, s):
        return ''.join('%04X' % self.gids[ch] for ch in s)

    def add(self, pdf, encoding='Identity-H'):
        if not hasattr(self, 'parts'):
            self.parts = self.descendant(pdf)
        cid, tu = self.parts
        return pdf.add('<< /Type /Font /Subtype /Type0 /BaseFont /AAAAAA+DejaVuSans'
                       ' /Encoding /%s /DescendantFonts [%d 0 R] /ToUnicode %d 0 R >>'
                       % (encoding, cid, tu))

    def descendant(self, pdf):
        opts = ftsubset.Options()
        opts.retain_gids = True
        opts.notdef_outline = True
        opts.name_IDs = []
        opts.drop_tables += ['FFTM', 'GPOS', 'GSUB', 'GDEF', 'kern']
        sub = ftsubset.Subsetter(opts)
        sub.populate(unicodes=[ord(c) for c in self.gids])
        font = FTFont(DEJAVU)
        sub.subset(font)
        # The font's own dates, so that the fixture comes out the same each run.
        font.recalcTimestamp = False
        buf = io.BytesIO()
        font.save(buf)
        prog = buf.getvalue()
        ff = pdf.stream(prog, ' /Length1 %d' % len(prog))
        hmtx = self.ft['hmtx']
        order = self.ft.getGlyphOrder()
        ws = ' '.join('%d [%d]' % (g, round(hmtx[order[g]][0] * 1000 / self.upem))
                      for g in sorted(self.gids.values()))
        desc = pdf.add('<< /Type /FontDescriptor /FontName /AAAAAA+DejaVuSans /Flags 32'
                       ' /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928'
                       ' /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 %d 0 R >>' % ff)
        cid = pdf.add('<< /Type /Font /Subtype /CIDFontType2 /BaseFont /AAAAAA+DejaVuSans'
                      ' /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>'
                      ' /FontDescriptor %d 0 R /DW 1000 /W [ %s ] /CIDToGIDMap /Identity >>'
                      % (desc, ws))
        pairs = sorted((g, ch) for ch, g in self.gids.items())
        lines = ['/CIDInit /ProcSet findresource begin', '12 dict begin', 'begincmap',
                 '/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def',
                 '/CMapName /Adobe-Identity-UCS def', '/CMapType 2 def',
                 '1 begincodespacerange', '<0000> <FFFF>', 'endcodespacerange']
        for i in range(0, len(pairs), 100):
            chunk = pairs[i:i + 100]
            lines.append('%d beginbfchar' % len(chunk))
            lines += ['<%04X> <%s>' % (g, utf16(ch)) for g, ch in chunk]
            lines.append('endbfchar')
        lines += ['endcmap', 'CMapName currentdict /CMap defineresource pop', 'end', 'end']
        tu = pdf.stream(('\n'.join(lines) + '\n').encode())
        return cid, tu


def lines_content(font, lines, x=72, y=720, size=12, lead=18):
    out = ['BT /F1 %d Tf %d %d Td %d TL' % (size, x, y, lead)]
    for i, line in enumerate(lines):
        out.append(('' if i == 0 else 'T* ') + '<%s> Tj' % font.encode(line))
    out.append('ET')
    return ('\n'.join(out) + '\n').encode()


def identity_latin():
    pdf = Pdf()
    font = IdentityFont(''.join(LATIN))
    f1 = font.add(pdf)
    pdf.page(lines_content(font, LATIN), {'F1': f1})
    pdf.write('identity-latin.pdf')


def identity_mixed():
    pdf = Pdf()
    text = LATIN[:2] + GREEK_CYRILLIC + LIGATURES[:1]
    font = IdentityFont(''.join(text) + ''.join(GREEK_CYRILLIC))
    f1 = font.add(pdf)
    # Two columns: the Latin lines on the left, Greek and Cyrillic on the right.
    left = lines_content(font, LATIN[:2] + LIGATURES[:1], x=72, size=9, lead=13)
    right = lines_content(font, GREEK_CYRILLIC, x=340, size=9, lead=13)
    pdf.page(left + right, {'F1': f1})
    v = font.add(pdf, 'Identity-V')
    vert = ('BT /F1 12 Tf 300 700 Td <%s> Tj ET\n' % font.encode('\u0391\u03b8\u03ae\u03bd\u03b1')).encode()
    pdf.page(vert, {'F1': v})
    pdf.write('identity-mixed.pdf')


def main():
    reportlab_doc()
    identity_latin()
    identity_mixed()


if __name__ == '__main__':
    main()
