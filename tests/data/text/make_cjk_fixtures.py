#!/usr/bin/python3
"""Writes the fixtures of this folder whose fonts need no font program:

    /usr/bin/python3 tests/data/text/make_cjk_fixtures.py

- office-ttf.pdf: a TrueType font as office programs and browsers write
  it: no /Encoding, codes 1, 2, ... given to the characters in order of
  first use, and the characters only in its ToUnicode map.
- cjk-collections.pdf: Type 0 fonts of Adobe-GB1 (GBK-EUC-H), Adobe-CNS1
  (ETen-B5-H) and Adobe-Korea1 (KSC-EUC-H, and UniKS-UCS2-V) without
  ToUnicode maps, the strings encoded with Python's gbk, big5 and euc_kr
  codecs.
- embedded-cmap.pdf: Type 0 fonts whose /Encoding is an embedded CMap: one
  of collection Adobe-Identity with one-byte codes and a ToUnicode map by
  those codes, one of Adobe-GB1 that takes over GBK-EUC-H (usecmap) and
  changes one code.

The expected texts (*.txt beside them) are the text tool's output, checked
by eye against the text below; the script does not write them.
"""

from make_text_fixtures import Pdf

OFFICE = ['Caf\u00e9 au lait \u2013 na\u00efve fa\u00e7ade, \u00e0 la carte.',
          '\u201cQuoted\u201d \u2026 \u00bd of \u0141\u00f3d\u017a, 10 \u20ac \ufb01ne.']
GB = '\u4e2d\u6587\u6587\u672c ABC'
BIG5 = '\u4e2d\u6587\u6a19\u6e96 123'
KOREAN = '\ud55c\uad6d\uc5b4 \ud14d\uc2a4\ud2b8'
KOREAN_V = '\uc138\ub85c'


def utf16(s):
    return s.encode('utf-16-be').hex().upper()


def to_unicode(pairs, nbytes):
    lines = ['/CIDInit /ProcSet findresource begin', '12 dict begin', 'begincmap',
             '/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def',
             '/CMapName /Adobe-Identity-UCS def', '/CMapType 2 def', '1 begincodespacerange',
             '<%s> <%s>' % ('00' * nbytes, 'FF' * nbytes), 'endcodespacerange',
             '%d beginbfchar' % len(pairs)]
    lines += ['<%0*X> <%s>' % (2 * nbytes, c, utf16(ch)) for c, ch in pairs]
    lines += ['endbfchar', 'endcmap', 'CMapName currentdict /CMap defineresource pop', 'end',
              'end']
    return '\n'.join(lines) + '\n'


def lines_content(encoded, x=72, y=720, size=12, lead=18, font='F1'):
    out = ['BT /%s %d Tf %d %d Td %d TL' % (font, size, x, y, lead)]
    for i, hexcodes in enumerate(encoded):
        out.append(('' if i == 0 else 'T* ') + '<%s> Tj' % hexcodes)
    out.append('ET')
    return '\n'.join(out) + '\n'


def office_ttf():
    pdf = Pdf()
    codes = {}
    for ch in ''.join(OFFICE):
        codes.setdefault(ch, len(codes) + 1)
    n = len(codes)
    widths = ' '.join('500' if ch != ' ' else '250' for ch in codes)
    tu = pdf.stream(to_unicode(sorted((c, ch) for ch, c in codes.items()), 1))
    desc = pdf.add('<< /Type /FontDescriptor /FontName /BCDEEE+Calibri /Flags 32'
                   ' /FontBBox [-503 -312 1240 1026] /ItalicAngle 0 /Ascent 750 /Descent -250'
                   ' /CapHeight 632 /StemV 80 >>')
    f1 = pdf.add('<< /Type /Font /Subtype /TrueType /BaseFont /BCDEEE+Calibri /FirstChar 1'
                 ' /LastChar %d /Widths [ %s ] /FontDescriptor %d 0 R /ToUnicode %d 0 R >>'
                 % (n, widths, desc, tu))
    enc = [''.join('%02X' % codes[ch] for ch in line) for line in OFFICE]
    pdf.page(lines_content(enc), {'F1': f1})
    pdf.write('office-ttf.pdf')


def descriptor(pdf, name):
    return pdf.add('<< /Type /FontDescriptor /FontName /%s /Flags 4'
                   ' /FontBBox [0 -120 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120'
                   ' /CapHeight 700 /StemV 80 >>' % name)


def type0(pdf, ordering, encoding, extra=''):
    cid = pdf.add('<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Song /CIDSystemInfo'
                  ' << /Registry (Adobe) /Ordering (%s) /Supplement 2 >> /DW 1000'
                  ' /W [ 1 95 500 814 907 500 13648 13742 500 8094 8190 500 ]'
                  ' /FontDescriptor %d 0 R >>' % (ordering, descriptor(pdf, 'Song')))
    return pdf.add('<< /Type /Font /Subtype /Type0 /BaseFont /Song /Encoding %s'
                   ' /DescendantFonts [%d 0 R]%s >>' % (encoding, cid, extra))


def cjk_collections():
    pdf = Pdf()
    fonts = {'F1': type0(pdf, 'GB1', '/GBK-EUC-H'), 'F2': type0(pdf, 'CNS1', '/ETen-B5-H'),
             'F3': type0(pdf, 'Korea1', '/KSC-EUC-H'), 'F4': type0(pdf, 'Korea1', '/UniKS-UCS2-V')}
    content = (lines_content([GB.encode('gbk').hex().upper()], y=720, font='F1') +
               lines_content([BIG5.encode('big5').hex().upper()], y=700, font='F2') +
               lines_content([KOREAN.encode('euc_kr').hex().upper()], y=680, font='F3') +
               lines_content([KOREAN_V.encode('utf-16-be').hex().upper()], x=400, y=600,
                             font='F4'))
    pdf.page(content, fonts)
    pdf.write('cjk-collections.pdf')


def embedded_cmap():
    pdf = Pdf()
    text = 'Embedded CMap, one-byte codes: d\u00e9j\u00e0 vu.'
    codes = {}
    for ch in text:
        codes.setdefault(ch, len(codes) + 1)
    # The codes go to CIDs 100 on; the ToUnicode map is by code.
    cmap = '\n'.join([
        '/CIDInit /ProcSet findresource begin', '12 dict begin', 'begincmap',
        '/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def',
        '/CMapName /OneByteIdentityH def', '/CMapType 1 def',
        '1 begincodespacerange', '<00> <FF>', 'endcodespacerange',
        '1 begincidrange', '<01> <%02X> 100' % len(codes), 'endcidrange',
        'endcmap', 'CMapName currentdict /CMap defineresource pop', 'end', 'end']) + '\n'
    cm = pdf.stream(cmap, ' /Type /CMap /CMapName /OneByteIdentityH'
                    ' /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>')
    tu = pdf.stream(to_unicode(sorted((c, ch) for ch, c in codes.items()), 1))
    cid = pdf.add('<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Sans /CIDSystemInfo'
                  ' << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500'
                  ' /FontDescriptor %d 0 R >>' % descriptor(pdf, 'ABCDEF+Sans'))
    f1 = pdf.add('<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Sans /Encoding %d 0 R'
                 ' /DescendantFonts [%d 0 R] /ToUnicode %d 0 R >>' % (cm, cid, tu))
    # GBK-EUC-H with 0xB0A1 sent to the CID of 0xB0A2 (GB 2312 "a" and "ai").
    gbk = '\n'.join([
        '/CIDInit /ProcSet findresource begin', '12 dict begin', 'begincmap',
        '/GBK-EUC-H usecmap',
        '/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> def',
        '/CMapName /GBK-EUC-Custom def', '/CMapType 1 def',
        '2 begincodespacerange', '<00> <80>', '<8140> <fefe>', 'endcodespacerange',
        '1 begincidchar', '<b0a1> 941', 'endcidchar',
        'endcmap', 'CMapName currentdict /CMap defineresource pop', 'end', 'end']) + '\n'
    cm2 = pdf.stream(gbk, ' /Type /CMap /CMapName /GBK-EUC-Custom /UseCMap /GBK-EUC-H'
                     ' /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >>')
    f2 = type0(pdf, 'GB1', '%d 0 R' % cm2)
    line1 = ''.join('%02X' % codes[ch] for ch in text)
    line2 = '\u554a\u554a\u4e2d\u6587'.encode('gbk').hex().upper()
    pdf.page(lines_content([line1], font='F1') + lines_content([line2], y=700, font='F2'),
             {'F1': f1, 'F2': f2})
    pdf.write('embedded-cmap.pdf')


def main():
    office_ttf()
    cjk_collections()
    embedded_cmap()


if __name__ == '__main__':
    main()
