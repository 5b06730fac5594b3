#!/usr/bin/python3
"""Writes the hand-made text-extraction fixtures of this folder and the text
each must give.

    /usr/bin/python3 tests/data/text/make_text_fixtures.py

Every page uses the font FixMono (not built in, every code 600 units wide)
at size 10 unless said otherwise: a character is 6 units wide and a line is
13 units high (its top 9.5 above the baseline, its bottom 3.5 below). The
expected texts below are worked out by hand from those numbers; the page
separator "\\n\\f\\n\\n" follows every page.
"""

import os
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SEP = b'\n\f\n\n'


class Pdf:
    """A PDF 1.3 file: catalog, one page tree and the objects added."""

    def __init__(self):
        self.objs = {}
        self.next = 3
        self.pages = []

    def add(self, body):
        num = self.next
        self.next += 1
        self.objs[num] = body if isinstance(body, bytes) else body.encode('latin-1')
        return num

    def stream(self, data, entries='', flate=False):
        if isinstance(data, str):
            data = data.encode('latin-1')
        if flate:
            data = zlib.compress(data)
            entries += ' /Filter /FlateDecode'
        return self.add(b'<< /Length %d%s >>\nstream\n' % (len(data), entries.encode())
                        + data + b'\nendstream')

    def page(self, content, fonts, flate=False):
        res = ' '.join('/%s %d 0 R' % (tag, num) for tag, num in fonts.items())
        contents = ''
        if content is not None:
            contents = ' /Contents %d 0 R' % self.stream(content, flate=flate)
        self.pages.append(self.add(
            '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]'
            ' /Resources << /Font << %s >> >>%s >>' % (res, contents)))

    def write(self, name):
        self.objs[1] = b'<< /Type /Catalog /Pages 2 0 R >>'
        kids = ' '.join('%d 0 R' % p for p in self.pages)
        self.objs[2] = ('<< /Type /Pages /Kids [%s] /Count %d >>'
                        % (kids, len(self.pages))).encode()
        out = bytearray(b'%PDF-1.3\n%\xe2\xe3\xcf\xd3\n')
        offsets = {}
        for num in sorted(self.objs):
            offsets[num] = len(out)
            out += b'%d 0 obj\n' % num + self.objs[num] + b'\nendobj\n'
        xref = len(out)
        size = max(self.objs) + 1
        out += b'xref\n0 %d\n0000000000 65535 f \n' % size
        for num in range(1, size):
            out += b'%010d 00000 n \n' % offsets[num]
        out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (size, xref)
        with open(os.path.join(HERE, name), 'wb') as f:
            f.write(out)


def mono(pdf, differences='', base=''):
    """FixMono with StandardEncoding (or base) names and /Differences."""
    enc = ''
    if differences or base:
        enc = ' /Encoding << %s%s >>' % (
            '/BaseEncoding /%s ' % base if base else '',
            '/Differences [%s]' % differences if differences else '')
    return pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /FixMono /FirstChar 0'
                   ' /LastChar 255 /Widths [%s]%s >>' % (' '.join(['600'] * 256), enc))


def expect(name, text):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(text)


def bt(*lines):
    return ('BT /F1 10 Tf\n' + '\n'.join(lines) + '\nET\n').encode('latin-1')


def layout():
    pdf = Pdf()
    f = mono(pdf)
    fonts = {'F1': f}
    # Pages 1-3: "ab" ends at x 112; "cd" follows after 0.05, 0.2 and 1.5
    # line heights.
    pdf.page(bt('1 0 0 1 100 700 Tm (ab) Tj', '1 0 0 1 112.65 700 Tm (cd) Tj'), fonts)
    pdf.page(bt('1 0 0 1 100 700 Tm (ab) Tj', '1 0 0 1 114.6 700 Tm (cd) Tj'), fonts)
    pdf.page(bt('1 0 0 1 100 700 Tm (ab) Tj', '1 0 0 1 131.5 700 Tm (cd) Tj'), fonts)
    # Page 4: lines touching, then 1.5 line heights apart (baselines 32.5
    # apart), then 1.4 (31.2 apart).
    pdf.page(bt('100 700 Td (one) Tj', '0 -13 Td (two) Tj', '0 -32.5 Td (three) Tj',
                '0 -31.2 Td (four) Tj'), fonts)
    # Page 5: character spacing 3 opens a gap after every character of one
    # string; TJ shifts of 3 and 20 units between two strings.
    pdf.page(bt('3 Tc 100 700 Td (abc) Tj 0 Tc', '0 -50 Td [(ab) -300 (cd)] TJ',
                '0 -50 Td [(ij) -2000 (kl)] TJ'), fonts)
    pdf.write('layout.pdf')
    expect('layout.txt',
           b'abcd\n' + SEP +
           b'ab cd\n' + SEP +
           b'ab    cd\n' + SEP +
           b'one\ntwo\n\n\nthree\n\nfour\n' + SEP +
           # "kl" starts at 132, right of "a b c" (to 124, 5 bytes) and
           # "ab cd" (to 127, 5 bytes): column 5 + 4 = 9. Blank lines between
           # lines 50 apart: (37 / 13) + 0.5 gives 3.
           b'a b c\n\n\n\nab cd\n\n\n\nij       kl\n' + SEP)


def order():
    pdf = Pdf()
    fonts = {'F1': mono(pdf)}
    # Shown: the lower line first, then the right word, then the left one.
    pdf.page(bt('1 0 0 1 100 600 Tm (lower line) Tj', '1 0 0 1 300 700 Tm (right) Tj',
                '1 0 0 1 100 700 Tm (left) Tj'), fonts)
    pdf.write('order.pdf')
    # "right" gets column 14 ("lower line", 10 bytes, ends left of it); the
    # lower line's top lies 87 below the upper line's bottom: 7 blank lines.
    expect('order.txt', b'left' + b' ' * 10 + b'right\n' + b'\n' * 7 + b'lower line\n' + SEP)
    # Raw order: no indentation at line starts; "left" starts left of
    # "right", so it begins a new line.
    expect('order-raw.txt', b'lower line\nright\nleft\n' + SEP)


CHARSET_NAMES = ['fi', 'fl', 'ffi', 'ffl', 'emdash', 'endash', 'bullet', 'ellipsis',
                 'quotedblleft', 'quotedblright', 'registered', 'trademark',
                 'degree', 'Lslash', 'OE', 'minus', 'hyphen', 'quotesingle', 'dotlessi',
                 'sterling', 'germandbls', 'copyright', 'quoteleft', 'quoteright']


def charset():
    pdf = Pdf()
    diffs = '1 ' + ' '.join('/' + n for n in CHARSET_NAMES)
    fonts = {'F1': mono(pdf, diffs, 'WinAnsiEncoding')}
    line1 = b'Caf\xe9 na\xefve \xc6sop \xd8re \xfcber'
    line2 = b' '.join(bytes([c]) for c in range(1, 13))
    line3 = b' '.join(bytes([c]) for c in range(13, 25))

    def esc(b):
        return ''.join('\\%03o' % c for c in b)

    pdf.page(bt('100 700 Td (%s) Tj' % esc(line1), '0 -13 Td (%s) Tj' % esc(line2),
                '0 -13 Td (%s) Tj' % esc(line3)), fonts)
    pdf.write('charset.pdf')
    latin1 = [b'fi', b'fl', b'ffi', b'ffl', b'-', b'\xad', b'*', b'...', b'"', b'"', b'\xae',
              b'TM', b'\xb0', b'L', b'OE', b'-', b'-', b"'", b'i', b'\xa3', b'\xdf', b'\xa9',
              b'`', b"'"]
    ascii7 = [b'fi', b'fl', b'ffi', b'ffl', b'-', b'-', b'*', b'...', b'"', b'"', b'(R)',
              b'TM', b' ', b'L', b'OE', b'-', b'-', b"'", b'i', b' ', b' ', b' ', b'`', b"'"]
    expect('charset-latin1.txt', line1 + b'\n' + b' '.join(latin1[:12]) + b'\n'
           + b' '.join(latin1[12:]) + b'\n' + SEP)
    expect('charset-ascii7.txt', b'Cafe naive AEsop Ore uber\n' + b' '.join(ascii7[:12])
           + b'\n' + b' '.join(ascii7[12:]) + b'\n' + SEP)


def glyphnames():
    pdf = Pdf()
    fonts = {
        # C6c has a hexadecimal letter: the whole font reads hexadecimal.
        'F1': mono(pdf, '1 /C48 /C65 /C6c /C6c /C6f /G21'),
        # Decimal numbers after a letter, a number above 255, a number alone.
        'F2': mono(pdf, '1 /g72 /g101 /g108 /g108 /g111 /g300 /65'),
        # C65 and C66 have no hexadecimal letter: decimal.
        'F3': mono(pdf, '1 /C65 /C66'),
    }
    pdf.page(('BT /F1 10 Tf 100 700 Td (\\001\\002\\003\\004\\005\\006) Tj\n'
              '/F2 10 Tf 0 -13 Td (\\001\\002\\003\\004\\005\\006\\007) Tj\n'
              '/F3 10 Tf 0 -13 Td (\\001\\002) Tj ET\n').encode(), fonts)
    pdf.write('glyphnames.pdf')
    expect('glyphnames.txt', b'Hello!\nHello A\nAB\n' + SEP)


def japanese():
    pdf = Pdf()

    def type0(encoding):
        desc = pdf.add('<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ryumin-Light'
                       ' /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >>'
                       ' /DW 1000 >>')
        return pdf.add('<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light-%s'
                       ' /Encoding /%s /DescendantFonts [%d 0 R] >>' % (encoding, encoding, desc))

    fonts = {'F1': type0('H'), 'F2': type0('Identity-H')}
    # JIS codes of three kanji and a hiragana; then CIDs 633 (ideographic
    # space), 7570 ("16" in full-width digits), 7602 ("cm") and 1.
    pdf.page(b'BT /F1 10 Tf 100 700 Td <467C4B5C386C2422> Tj\n'
             b'/F2 10 Tf 0 -13 Td <02791D921DB20001> Tj ET\n', fonts)
    pdf.write('japanese.pdf')
    expect('japanese.txt', b'\xc6\xfc\xcb\xdc\xb8\xec\xa4\xa2\n'
           b'\xa1\xa1\xa3\xb1\xa3\xb6\xa3\xe3\xa3\xed\xa1\xa0\n' + SEP)


def empty_pages():
    pdf = Pdf()
    pdf.page(None, {})
    pdf.page(b'', {})
    pdf.page(b'0 0 m 100 100 l S\n', {})
    pdf.write('empty-pages.pdf')
    expect('empty-pages.txt', SEP * 3)


def pages():
    pdf = Pdf()
    fonts = {'F1': mono(pdf)}
    for word in ('one', 'two', 'three'):
        pdf.page(bt('72 720 Td (Page %s) Tj' % word), fonts, flate=True)
    pdf.write('pages.pdf')
    expect('pages.txt', b'Page one\n' + SEP + b'Page two\n' + SEP + b'Page three\n' + SEP)
    expect('pages-2.txt', b'Page two\n' + SEP)
    expect('pages-2-3.txt', b'Page two\n' + SEP + b'Page three\n' + SEP)
    expect('empty.txt', b'')


def errors():
    pdf = Pdf()
    fonts = {'F1': mono(pdf)}
    # Page 1: an unknown font tag, a string shown without a font, an
    # operator that does not exist; the text around them is kept.
    pdf.page(b'BT /F9 10 Tf 100 700 Td (lost) Tj /F1 10 Tf (kept) Tj 1 2 zz (too) Tj ET\n',
             fonts)
    pdf.page(bt('100 700 Td (Second page) Tj'), fonts)
    pdf.write('errors.pdf')
    expect('errors.txt', b'kepttoo\n' + SEP + b'Second page\n' + SEP)
    with open(os.path.join(HERE, 'damaged.pdf'), 'wb') as f:
        f.write(b'%PDF-1.3\nThis file has no objects, no table and no trailer.\n')


if __name__ == '__main__':
    layout()
    order()
    charset()
    glyphnames()
    japanese()
    empty_pages()
    pages()
    errors()
