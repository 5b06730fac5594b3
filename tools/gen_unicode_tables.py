#!/usr/bin/python3
"""Generates the Unicode tables of the text device (text/UnicodeTables.cc).

Run with Debian's Python (its modules import only there):

    /usr/bin/python3 tools/gen_unicode_tables.py CMAPDIR [--out ROOT]

Sources:
  - python3-fonttools: the Adobe Glyph List (fontTools.agl.LEGACY_AGL2UV,
    the full list of glyph names with their Unicode values);
  - CMAPDIR: Adobe's CMap resources as shipped in the ghostscript source
    package (ghostpdl-10.0.0/Resource/CMap, from ghostscript_10.0.0~dfsg.orig.tar.xz,
    fetched and unpacked as tools/gen_tables.py describes). That release has
    no Adobe-Japan1-UCS2 CMap, so the CID-to-Unicode table is UniJIS-UCS2-H
    reversed: each CID takes the lowest code point that maps to it, radicals
    and combining marks only where nothing else does; those of Adobe-GB1,
    Adobe-CNS1 and Adobe-Korea1 are their UTF-16 CMaps reversed alike.
  - the output encodings of tools/gen_tables.py (reportlab's Standard and
    WinAnsi encodings with the output names), for the table that leads from
    a code point to the glyph name under which the Latin-1 and 7-bit
    encodings know it.

Every fact the tables must satisfy is asserted before anything is written.
The build never runs this script: its output is committed.
"""

import argparse
import os
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_tables  # noqa: E402
from gen_tables import check, header, write, c_str  # noqa: E402
import fontTools.agl as agl  # noqa: E402


def make_agl():
    items = sorted(agl.LEGACY_AGL2UV.items(), key=lambda kv: kv[0].encode('latin-1'))
    check(len(items) == 4281, 'the AGL has 4281 names')
    maxlen = max(len(v) for k, v in items)
    check(maxlen <= 4, 'AGL values have at most 4 code points')
    d = dict(items)
    check(d['A'] == [0x41] and d['eacute'] == [0xE9] and d['fi'] == [0xFB01] and
          d['quoteright'] == [0x2019] and d['space'] == [0x20], 'AGL samples')
    return items


def make_output_names(latin1, ascii7):
    """Code point -> a glyph name that the Latin-1 or 7-bit table knows."""
    names = []
    for n in latin1 + ascii7:
        if n is not None and n not in names:
            names.append(n)
    best = {}
    for n in names:
        uv = agl.LEGACY_AGL2UV.get(n)
        check(uv is not None and len(uv) == 1, 'output name %s has one code point' % n)
        u = uv[0]
        # Where two names share a code point the one of the newer glyph list
        # (AGLFN) is kept.
        if u in best and agl.UV2AGL.get(u) != n:
            continue
        best[u] = n
    pairs = sorted(best.items())
    d = dict(pairs)
    check(d[0x2019] == 'quoteright' and d[0xFB01] == 'fi' and d[0x2026] == 'ellipsis' and
          d[0xE9] == 'eacute' and d[0x2212] == 'minus' and d[0x2D] == 'hyphen',
          'output-name samples')
    return pairs


def make_japan1(cmapdir):
    cm = gen_tables.parse_cmap(os.path.join(cmapdir, 'UniJIS-UCS2-H'))
    check(cm.parent is None, 'UniJIS-UCS2-H uses no other CMap')
    # The lowest code point per CID, except that a Kangxi radical or a CJK
    # radical (U+2E80-U+2FDF) and a combining mark are taken only when no
    # other code point maps to the CID: the radicals stand beside the
    # ideographs they look like (U+2F47 beside U+65E5 for the CID of the
    # kanji for sun) and lie below them, and a combining mark cannot stand
    # for a character on its own.
    def rank(code):
        secondary = 0x2E80 <= code <= 0x2FDF or unicodedata.category(chr(code)).startswith('M')
        return (secondary, code)
    lowest = {}
    for (n, code), cid in cm.maps.items():
        check(n == 2, 'UniJIS-UCS2-H codes are two bytes')
        if 0xD800 <= code <= 0xDFFF:
            continue
        if cid not in lowest or rank(code) < rank(lowest[cid]):
            lowest[cid] = code
    top = max(lowest)
    table = [lowest.get(c, 0) for c in range(top + 1)]
    # Samples: the full-width space (U+2003 lies below U+3000, which maps
    # to it too), hiragana a, the first kanji of JIS level 1, the
    # proportional space and Latin capital A.
    check(table[633] == 0x2003, 'CID 633 is U+2003')
    check(table[843] == 0x3042, 'CID 843 is U+3042')
    check(table[1125] == 0x4E9C, 'CID 1125 is U+4E9C')
    check(table[1] == 0x20 and table[34] == 0x41, 'CIDs 1 and 34 are space and A')
    check(table[3284] == 0x65E5, 'the kanji for sun is U+65E5, not the radical U+2F47')
    check(table[138] == 0x2014, 'CID 138 is the em dash, not a combining stroke')
    check(table[0] == 0, 'CID 0 has no character')
    return table, cm.notice


# The collections whose CID-to-Unicode tables are reversed UTF-16 CMaps,
# with samples (a code of a legacy CMap and its character) from the
# national standards the collections follow.
# The legacy CMaps whose one-byte codes 0x20-0x7E are ASCII: the CIDs they
# reach (the half-width forms) that no Unicode CMap reaches take the ASCII
# character.
CJK_ASCII = {
    'gb1': ['GB-EUC-H', 'GBpc-EUC-H', 'GBK-EUC-H'],
    'cns1': ['B5pc-H', 'ETen-B5-H', 'HKscs-B5-H'],
    'korea1': ['KSC-EUC-H', 'KSCms-UHC-H', 'KSCpc-EUC-H'],
}

CJK_UNICODE = [
    ('gb1', 'UniGB-UTF16-H', [('GB-EUC-H', b'\xb0\xa1', 0x554A), ('GB-EUC-H', b'\xa1\xa1', 0x3000),
                              ('GBK-EUC-H', b'\x81\x40', 0x4E02)]),
    ('cns1', 'UniCNS-UTF16-H', [('ETen-B5-H', b'\xa4\x40', 0x4E00), ('ETen-B5-H', b'\xa1\x40', 0x3000),
                                ('B5pc-H', b'\xa4\x41', 0x4E59)]),
    ('korea1', 'UniKS-UTF16-H', [('KSC-EUC-H', b'\xb0\xa1', 0xAC00), ('KSC-EUC-H', b'\xa1\xa1', 0x3000),
                                 ('KSC-EUC-H', b'\xca\xa1', 0x4F3D)]),
]


def make_cjk_unicode(cmapdir):
    """Each CID takes the lowest code point that maps to it; radicals,
    combining marks and private-use code points only where nothing else
    does (private-use ones stand for characters that Unicode has since
    given code points of their own, often beyond the BMP)."""
    def rank(u):
        secondary = (0x2E80 <= u <= 0x2FDF or 0xE000 <= u <= 0xF8FF or
                     unicodedata.category(chr(u)).startswith('M'))
        return (secondary, u)
    colls = {}
    for key, name, samples in CJK_UNICODE:
        cm = gen_tables.parse_cmap(os.path.join(cmapdir, name))
        check(cm.parent is None, '%s uses no other CMap' % name)
        best = {}
        for (n, code), cid in cm.maps.items():
            if n == 4:
                hi, lo = code >> 16, code & 0xFFFF
                check(0xD800 <= hi <= 0xDBFF and 0xDC00 <= lo <= 0xDFFF, '%s: surrogate pair' % name)
                u = 0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00)
            else:
                check(n == 2 and not 0xD800 <= code <= 0xDFFF, '%s: two-byte code' % name)
                u = code
            if cid not in best or rank(u) < rank(best[cid]):
                best[cid] = u
        for legacy in CJK_ASCII[key]:
            enc = gen_tables.load_cmap(cmapdir, legacy)
            for c in range(0x20, 0x7F):
                cid = enc.maps.get((1, c))
                if cid is not None and cid not in best:
                    best[cid] = c
        top = max(best)
        bmp = [best.get(c, 0) if best.get(c, 0) <= 0xFFFF else 0 for c in range(top + 1)]
        supp = sorted((c, u) for c, u in best.items() if u > 0xFFFF)
        check(bmp[0] == 0 and bmp[1] == 0x20 and bmp[34] == 0x41, '%s: CIDs 0, 1, 34' % key)
        for cmapname, data, u in samples + [(CJK_ASCII[key][0], b'A', 0x41)]:
            enc = gen_tables.load_cmap(cmapdir, cmapname)
            cid = enc.maps[(len(data), int.from_bytes(data, 'big'))]
            check(best.get(cid) == u, '%s: %s 0x%s is U+%04X' % (key, cmapname, data.hex(), u))
        colls[key] = (bmp, supp, cm.notice)
    check(len(colls['cns1'][1]) > 1000 and len(colls['gb1'][1]) > 0,
          'characters beyond the BMP kept')
    return colls


def out_cjk_unicode(root, colls):
    o = header('Adobe\'s UniGB-UTF16-H, UniCNS-UTF16-H and UniKS-UTF16-H CMaps '
               '(ghostscript 10.0.0 source, Resource/CMap)')
    o.append('// The CMap data carries this notice:')
    o.append('//')
    o += [('//' + line).rstrip() for line in colls['gb1'][2]]
    o.append('')
    o.append('#include "TextUnicode.h"')
    o.append('')
    o.append('// Unicode values of the CIDs of each collection: the lowest code point')
    o.append('// that the UTF-16 CMap maps to the CID (a radical, combining mark or')
    o.append('// private-use code point only where no other does); those beyond the BMP')
    o.append('// as (CID, code point) pairs sorted by CID. The half-width CIDs that only')
    o.append('// the one-byte codes 0x20-0x7E of the legacy CMaps reach are those ASCII')
    o.append('// characters.')
    o.append('')
    for key, name, samples in CJK_UNICODE:
        bmp, supp, notice = colls[key]
        gen_tables.emit_numbers(o, 'static const Gushort %sBmp[%d]' % (key, len(bmp)), bmp,
                                per_line=12, fmt='0x%04X')
        flat = [v for p in supp for v in p]
        if flat:
            gen_tables.emit_numbers(o, 'static const Guint %sSupp[%d]' % (key, len(flat)), flat,
                                    per_line=8, fmt='0x%X')
        o.append('const CIDUnicodeTable %sUnicode = {%sBmp, %d, %s, %d};' %
                 (key, key, len(bmp), ('%sSupp' % key) if flat else 'nullptr', len(supp)))
        o.append('')
    write(root, 'text/CJKUnicodeTables.cc', o)


def out_unicode(root, aglitems, outnames, japan1, notice):
    o = header('fontTools\' Adobe Glyph List and Adobe\'s UniJIS-UCS2-H CMap '
               '(ghostscript 10.0.0 source, Resource/CMap)')
    o.append('// The CMap data carries this notice:')
    o.append('//')
    o += [('//' + line).rstrip() for line in notice]
    o.append('')
    o.append('#include "TextUnicode.h"')
    o.append('')
    o.append('// Adobe Glyph List: glyph names sorted by their bytes, with up to four')
    o.append('// code points each (unused ones 0).')
    o.append('static_assert(aglTableSize == %d, "TextUnicode.h sizes the table");' % len(aglitems))
    o.append('const AglEntry aglTable[aglTableSize] = {')
    for name, uv in aglitems:
        vals = list(uv) + [0] * (4 - len(uv))
        o.append('  {%s, %d, {0x%04X, 0x%04X, 0x%04X, 0x%04X}},' % (c_str(name), len(uv), *vals))
    o.append('};')
    o.append('')
    o.append('// Code points sorted, each with a glyph name of the Latin-1 or 7-bit output')
    o.append('// encoding.')
    o.append('static_assert(unicodeOutputNamesSize == %d, "TextUnicode.h sizes the table");' %
             len(outnames))
    o.append('const UnicodeName unicodeOutputNames[unicodeOutputNamesSize] = {')
    for u, name in outnames:
        o.append('  {0x%04X, %s},' % (u, c_str(name)))
    o.append('};')
    o.append('')
    o.append('// Unicode value of each Adobe-Japan1 CID (0: none), the lowest code point')
    o.append('// that UniJIS-UCS2-H maps to it (a radical or combining mark only where no')
    o.append('// other code point does).')
    o.append('static_assert(japan1UnicodeSize == %d, "TextUnicode.h sizes the table");' %
             len(japan1))
    gen_tables.emit_numbers(o, 'const Gushort japan1Unicode[japan1UnicodeSize]', japan1,
                            per_line=12, fmt='0x%04X')
    write(root, 'text/UnicodeTables.cc', o)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('cmapdir', help='folder of the CMap resources')
    ap.add_argument('--out', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'),
                    help='repository root to write into')
    ap.add_argument('--check-only', action='store_true', help='check, write nothing')
    args = ap.parse_args()
    enc = gen_tables.load_base_encodings()
    latin1, ascii7 = gen_tables.make_text_tables(enc)
    aglitems = make_agl()
    outnames = make_output_names(latin1, ascii7)
    japan1, notice = make_japan1(args.cmapdir)
    cjk = make_cjk_unicode(args.cmapdir)
    check(any('Redistribution and use in source and binary forms' in l for l in notice),
          'CMap notice found')
    print('gen_unicode_tables: all checks passed; %d glyph names, %d output names, %d CIDs' %
          (len(aglitems), len(outnames), len(japan1)))
    if args.check_only:
        return
    out_unicode(args.out, aglitems, outnames, japan1, notice)
    out_cjk_unicode(args.out, cjk)


if __name__ == '__main__':
    main()
