#!/usr/bin/python3
"""Generates the built-in font tables of the core and the text device.

Run with Debian's Python (its modules import only there):

    /usr/bin/python3 tools/gen_tables.py CMAPDIR [--expert FILE] [--afm DIR] [--out ROOT]

Sources:
  - python3-reportlab: the five base encodings and the standard-14 widths;
  - python3-fonttools: the CFF standard strings and predefined charsets, and
    the Standard encoding as a cross-check;
  - CMAPDIR: Adobe's CMap resources as shipped in the ghostscript source
    package (ghostpdl-10.0.0/Resource/CMap, from ghostscript_10.0.0~dfsg.orig.tar.xz):
    those of Adobe-Japan1, Adobe-GB1, Adobe-CNS1 and Adobe-Korea1;
  - the Expert encoding, ghostscript's Resource/Encoding/ExpertEncoding
    (default: CMAPDIR/../Encoding/ExpertEncoding).
Optional cross-checks run when their data is present: ghostscript's own base
encodings and CFF strings (CMAPDIR/../Init/gs_*_e.ps, CMAPDIR/../../lib/gs_css_e.ps)
and, with --afm, Adobe's core-14 AFM files.

To unpack the needed parts of the source tarball:
    tar -xJf ghostscript_10.0.0~dfsg.orig.tar.xz --wildcards \\
        '*/Resource/CMap/*' '*/Resource/Encoding/*' '*/Resource/Init/gs_*_e.ps' '*/lib/gs_css_e.ps'

Every fact the tables must satisfy is asserted before anything is written.
The build never runs this script: its output is committed.
"""

import argparse
import os
import re
import sys

from reportlab.pdfbase import _fontdata_enc_standard as rl_standard
from reportlab.pdfbase import _fontdata_enc_symbol as rl_symbol
from reportlab.pdfbase import _fontdata_enc_zapfdingbats as rl_zapf
from reportlab.pdfbase import _fontdata_enc_macroman as rl_macroman
from reportlab.pdfbase import _fontdata_enc_winansi as rl_winansi
import importlib
import fontTools.cffLib as cffLib
from fontTools.encodings.StandardEncoding import StandardEncoding as ft_standard


def check(cond, msg):
    if not cond:
        sys.exit('gen_tables: check failed: ' + msg)


def named(table):
    return sum(1 for n in table if n is not None)


def empty(table, lo, hi):
    return all(table[c] is None for c in range(lo, hi + 1))


# ---------------------------------------------------------------------------
# Base encodings

# The Latin glyphs of the standard text fonts that have no code in
# StandardEncoding, sorted by byte value; they take codes 256-334.
STANDARD_EXTRA = [
    "Aacute", "Acircumflex", "Adieresis", "Agrave", "Aring", "Atilde",
    "Ccedilla", "Eacute", "Ecircumflex", "Edieresis", "Egrave", "Eth",
    "Iacute", "Icircumflex", "Idieresis", "Igrave", "Ntilde", "Oacute",
    "Ocircumflex", "Odieresis", "Ograve", "Otilde", "Scaron", "Thorn",
    "Uacute", "Ucircumflex", "Udieresis", "Ugrave", "Yacute", "Ydieresis",
    "Zcaron", "aacute", "acircumflex", "adieresis", "agrave", "aring",
    "atilde", "brokenbar", "ccedilla", "copyright", "degree", "divide",
    "eacute", "ecircumflex", "edieresis", "egrave", "eth", "iacute",
    "icircumflex", "idieresis", "igrave", "logicalnot", "minus", "mu",
    "multiply", "ntilde", "oacute", "ocircumflex", "odieresis", "ograve",
    "onehalf", "onequarter", "onesuperior", "otilde", "plusminus",
    "registered", "scaron", "thorn", "threequarters", "threesuperior",
    "trademark", "twosuperior", "uacute", "ucircumflex", "udieresis",
    "ugrave", "yacute", "ydieresis", "zcaron",
]

# ZapfDingbats glyphs without a code, in the order of codes 256-269.
ZAPF_EXTRA = ["a205", "a206", "a85", "a86", "a87", "a88", "a89", "a90",
              "a91", "a92", "a93", "a94", "a95", "a96"]

# WinAnsiEncoding rows 0x7F-0xA0 and 0xAD as PDF 1.3 defines them.
WINANSI_ROWS = {
    0x7F: "bullet", 0x80: "bullet", 0x81: "bullet", 0x82: "quotesinglbase",
    0x83: "florin", 0x84: "quotedblbase", 0x85: "ellipsis", 0x86: "dagger",
    0x87: "daggerdbl", 0x88: "circumflex", 0x89: "perthousand", 0x8A: "Scaron",
    0x8B: "guilsinglleft", 0x8C: "OE", 0x8D: "bullet", 0x8E: "bullet",
    0x8F: "bullet", 0x90: "bullet", 0x91: "quoteleft", 0x92: "quoteright",
    0x93: "quotedblleft", 0x94: "quotedblright", 0x95: "bullet", 0x96: "endash",
    0x97: "emdash", 0x98: "tilde", 0x99: "trademark", 0x9A: "scaron",
    0x9B: "guilsinglright", 0x9C: "oe", 0x9D: "bullet", 0x9E: "bullet",
    0x9F: "Ydieresis", 0xA0: "space", 0xAD: "hyphen",
}

# MacRomanEncoding codes above 0x1F that have no glyph.
MACROMAN_EMPTY = [0x7F, 0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA,
                  0xBD, 0xC3, 0xC5, 0xC6, 0xD7, 0xF0]


def load_base_encodings():
    std = list(rl_standard.StandardEncoding)
    sym = list(rl_symbol.SymbolEncoding)
    zapf = list(rl_zapf.ZapfDingbatsEncoding)
    mac = list(rl_macroman.MacRomanEncoding)
    win = list(rl_winansi.WinAnsiEncoding)
    for t in (std, sym, zapf, mac, win):
        check(len(t) == 256, 'base encodings have 256 codes')

    # Standard.
    check([n if n is not None else '.notdef' for n in std] == list(ft_standard),
          'reportlab StandardEncoding equals fontTools StandardEncoding')
    check(len(STANDARD_EXTRA) == 79 and len(set(STANDARD_EXTRA)) == 79,
          '79 distinct extra Latin names')
    check([n.encode() for n in STANDARD_EXTRA] == sorted(n.encode() for n in STANDARD_EXTRA),
          'extra Latin names sorted by byte value')
    check(not set(STANDARD_EXTRA) & set(n for n in std if n), 'extra names have no standard code')
    std = std + STANDARD_EXTRA
    for code, name in [(0x27, 'quoteright'), (0x60, 'quoteleft'), (0xA9, 'quotesingle'),
                       (0xC1, 'grave'), (0xE1, 'AE'), (0xFB, 'germandbls')]:
        check(std[code] == name, 'Standard 0x%02X %s' % (code, name))
    check(empty(std, 0x00, 0x1F) and empty(std, 0x7F, 0xA0), 'Standard empty ranges')
    check(named(std[:256]) == 149 and named(std) == 149 + 79, 'Standard has 149 + 79 names')

    # Symbol.
    check(sym[0xA0] == 'Euro', 'Symbol 0xA0 is Euro in the source')
    sym[0xA0] = None
    check('apple' not in sym, 'apple has no Symbol code')
    sym = sym + ['apple']
    for code, name in [(0x22, 'universal'), (0x27, 'suchthat'), (0x60, 'radicalex'),
                       (0xA1, 'Upsilon1'), (0xFE, 'bracerightbt'), (256, 'apple')]:
        check(sym[code] == name, 'Symbol 0x%02X %s' % (code, name))
    check(empty(sym, 0x7F, 0xA0) and sym[0xF0] is None and sym[0xFF] is None,
          'Symbol empty codes')
    check(named(sym) == 189, 'Symbol has 189 names')

    # ZapfDingbats.
    check(sorted(n for n in zapf[0x80:0x8E]) == sorted(ZAPF_EXTRA),
          'ZapfDingbats 0x80-0x8D hold the 14 codeless glyphs')
    for c in range(0x80, 0x8E):
        zapf[c] = None
    zapf = zapf + ZAPF_EXTRA
    check(zapf[0x21] == 'a1' and zapf[0xFE] == 'a191', 'ZapfDingbats a1 at 0x21, a191 at 0xFE')
    check(empty(zapf, 0x7F, 0xA0) and zapf[0xF0] is None and zapf[0xFF] is None,
          'ZapfDingbats empty codes')
    check(named(zapf) == 202, 'ZapfDingbats has 202 names')

    # MacRoman.
    for code, name in [(0x27, 'quotesingle'), (0x60, 'grave'), (0xCA, 'space'),
                       (0xDB, 'currency')]:
        check(mac[code] == name, 'MacRoman 0x%02X %s' % (code, name))
    check([c for c in range(0x20, 256) if mac[c] is None] == MACROMAN_EMPTY,
          'MacRoman empty codes above 0x1F')
    check(named(mac) == 208, 'MacRoman has 208 names')

    # WinAnsi.
    changed = []
    for code, name in sorted(WINANSI_ROWS.items()):
        if win[code] != name:
            changed.append((code, win[code]))
        win[code] = name
    check(changed == [(0x80, 'Euro'), (0x8E, 'Zcaron'), (0x9E, 'zcaron')],
          'WinAnsi rows change only 0x80, 0x8E, 0x9E (got %r)' % changed)
    check(win[0x27] == 'quotesingle' and win[0x60] == 'grave', 'WinAnsi 0x27, 0x60')
    check(named(win) == 224, 'WinAnsi has 224 names')

    return {'standard': std, 'symbol': sym, 'zapf': zapf, 'macroman': mac, 'winansi': win}


def ps_tokens(text):
    text = re.sub(r'%[^\r\n]*', '', text)
    return re.findall(r'<[0-9A-Fa-f\s]*>|\([^)]*\)|/[^\s/\[\]{}()<>]*|[\[\]{}]|[^\s/\[\]{}()<>]+',
                      text)


def read_expert_encoding(path):
    toks = ps_tokens(open(path, encoding='latin-1').read())
    i = toks.index('/ExpertEncoding')
    check(toks[i + 1] == '[', 'ExpertEncoding is an array')
    names = []
    for t in toks[i + 2:]:
        if t == ']':
            break
        check(t.startswith('/'), 'ExpertEncoding holds names')
        names.append(None if t == '/.notdef' else t[1:])
    check(len(names) == 256, 'ExpertEncoding has 256 names')
    for code, name in [(0x20, 'space'), (0x21, 'exclamsmall'), (0x22, 'Hungarumlautsmall'),
                       (0xFF, 'Ydieresissmall')]:
        check(names[code] == name, 'Expert 0x%02X %s' % (code, name))
    check(named(names) == 165, 'Expert has 165 names')
    check([n for n in names if n] == list(cffLib.cffIExpertStrings[1:]),
          'Expert encoding in code order equals the Expert charset')
    return names


def read_gs_encoding(path, encname, known):
    """Evaluates one of ghostscript's encoding files: names, and
    'Enc a n getinterval aload pop' runs taken from encodings already read."""
    toks = ps_tokens(open(path, encoding='latin-1').read())
    i = toks.index('/' + encname) + 1
    out = []
    while i < len(toks):
        t = toks[i]
        if t.startswith('/'):
            out.append(None if t == '/.notdef' else t[1:])
            i += 1
        elif t in known and toks[i + 3:i + 6] == ['getinterval', 'aload', 'pop']:
            a, n = int(toks[i + 1]), int(toks[i + 2])
            out.extend(known[t][a:a + n])
            i += 6
        else:
            break
    return out


def cross_check_gs_encodings(initdir, enc):
    files = {'StandardEncoding': 'gs_std_e.ps', 'ISOLatin1Encoding': 'gs_il1_e.ps',
             'SymbolEncoding': 'gs_sym_e.ps', 'DingbatsEncoding': 'gs_dbt_e.ps',
             'MacRomanEncoding': 'gs_mro_e.ps', 'WinAnsiEncoding': 'gs_wan_e.ps'}
    if not all(os.path.exists(os.path.join(initdir, f)) for f in files.values()):
        print('gen_tables: note: ghostscript encodings not found, cross-check skipped')
        return
    known = {}
    for name, f in files.items():
        known[name] = read_gs_encoding(os.path.join(initdir, f), name, known)
        check(len(known[name]) == 256, 'ghostscript %s has 256 codes' % name)
    check(known['StandardEncoding'] == enc['standard'][:256], 'Standard equals ghostscript')
    gs_sym = known['SymbolEncoding']
    check(gs_sym[0xA0] == 'Euro' and gs_sym[:0xA0] + gs_sym[0xA1:] ==
          enc['symbol'][:0xA0] + enc['symbol'][0xA1:256], 'Symbol equals ghostscript but for Euro')
    check(known['DingbatsEncoding'] == enc['zapf'][:256], 'ZapfDingbats equals ghostscript')
    check(known['MacRomanEncoding'] == enc['macroman'], 'MacRoman equals ghostscript')
    gs_win = known['WinAnsiEncoding']
    diff = [c for c in range(256) if gs_win[c] != enc['winansi'][c]]
    check(diff == [0x80, 0x8E, 0x9E], 'WinAnsi equals ghostscript but for 0x80, 0x8E, 0x9E')
    print('gen_tables: base encodings equal ghostscript\'s')


# ---------------------------------------------------------------------------
# Standard-14 widths

# (font name, C++ table name, reportlab module suffix, encoding key)
BUILTIN_FONTS = [
    ("Courier", "courierWidths", "courier", "standard"),
    ("Courier-Bold", "courierBoldWidths", "courierbold", "standard"),
    ("Courier-BoldOblique", "courierBoldObliqueWidths", "courierboldoblique", "standard"),
    ("Courier-Oblique", "courierObliqueWidths", "courieroblique", "standard"),
    ("Helvetica", "helveticaWidths", "helvetica", "standard"),
    ("Helvetica-Bold", "helveticaBoldWidths", "helveticabold", "standard"),
    ("Helvetica-BoldOblique", "helveticaBoldObliqueWidths", "helveticaboldoblique", "standard"),
    ("Helvetica-Oblique", "helveticaObliqueWidths", "helveticaoblique", "standard"),
    ("Symbol", "symbolWidths", "symbol", "symbol"),
    ("Times-Bold", "timesBoldWidths", "timesbold", "standard"),
    ("Times-BoldItalic", "timesBoldItalicWidths", "timesbolditalic", "standard"),
    ("Times-Italic", "timesItalicWidths", "timesitalic", "standard"),
    ("Times-Roman", "timesRomanWidths", "timesroman", "standard"),
    ("ZapfDingbats", "zapfDingbatsWidths", "zapfdingbats", "zapf"),
]

ENCODING_OBJECTS = {'standard': 'standardEncoding', 'symbol': 'symbolEncoding',
                    'zapf': 'zapfDingbatsEncoding'}

DEF_CHAR_WIDTHS = ["Courier", "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique",
                   "Helvetica", "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique",
                   "Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic"]


def read_afm(path):
    widths, codes = {}, {}
    for line in open(path, encoding='latin-1'):
        if not line.startswith('C '):
            continue
        fields = dict(f.strip().split(' ', 1) for f in line.split(';') if f.strip())
        name, wx, c = fields['N'], int(fields['WX']), int(fields['C'])
        widths[name] = wx
        if c >= 0:
            codes[c] = name
    return widths, codes


def make_widths(enc, afmdir):
    tables = {}
    for font, table, mod, enckey in BUILTIN_FONTS:
        src = importlib.import_module('reportlab.pdfbase._fontdata_widths_' + mod).widths
        names = enc[enckey]
        w = []
        for name in names:
            if name is None:
                w.append(0)
            else:
                check(name in src, '%s has a width for %s' % (font, name))
                check(0 <= src[name] <= 0xFFFF, 'width fits 16 bits')
                w.append(src[name])
        tables[font] = w
        if afmdir:
            afm_w, afm_c = read_afm(os.path.join(afmdir, font + '.afm'))
            for name in names:
                if name is not None:
                    check(afm_w.get(name) == src[name], '%s %s equals the AFM' % (font, name))
            if enckey != 'standard' or font.startswith(('Courier', 'Helvetica', 'Times')):
                for c in range(256):
                    want = names[c]
                    if font == 'Symbol' and c == 0xA0:
                        want = 'Euro'  # cleared here
                    if font == 'ZapfDingbats' and 0x80 <= c <= 0x8D:
                        want = afm_c.get(c)  # moved to the extended codes
                        check(want in ZAPF_EXTRA, 'ZapfDingbats AFM code %d' % c)
                    check(afm_c.get(c) == want, '%s code %d equals the AFM' % (font, c))
    if afmdir:
        print('gen_tables: widths and built-in codes equal the AFM files')

    def wid(font, name):
        return tables[font][enc[[e for f, _, _, e in BUILTIN_FONTS if f == font][0]].index(name)]
    check(wid('Helvetica', 'A') == 667, 'Helvetica A 667')
    check(wid('Times-Roman', 'A') == 722, 'Times-Roman A 722')
    check(wid('Times-Italic', 'A') == 611, 'Times-Italic A 611')
    for font in tables:
        if font.startswith('Courier'):
            check(all(tables[font][c] == 600 for c, n in enumerate(enc['standard']) if n),
                  '%s: every glyph 600' % font)
    check(wid('Symbol', 'alpha') == 631 and wid('Symbol', 'apple') == 790, 'Symbol alpha, apple')
    check(wid('ZapfDingbats', 'a1') == 974 and wid('ZapfDingbats', 'a205') == 509,
          'ZapfDingbats a1, a205')
    for font, table, mod, enckey in BUILTIN_FONTS:
        check(len(tables[font]) == {'standard': 335, 'symbol': 257, 'zapf': 270}[enckey],
              '%s width table size' % font)
        if enckey == 'standard':
            check(all(tables[font][c] > 0 for c in range(256, 335)),
                  '%s: the 79 extra names have widths' % font)
    return tables


# ---------------------------------------------------------------------------
# CFF strings and charsets

def make_cff():
    strings = list(cffLib.cffStandardStrings)
    check(len(strings) == 391 and strings[0] == '.notdef' and strings[-1] == 'Semibold',
          '391 standard strings')
    sid = {s: i for i, s in enumerate(strings)}
    check(len(sid) == 391, 'standard strings are distinct')

    def sids(names):
        for n in names:
            check(n in sid, 'charset glyph %s is a standard string' % n)
        return [sid[n] for n in names]
    iso = sids(cffLib.cffISOAdobeStrings)
    expert = sids(cffLib.cffIExpertStrings)
    subset = sids(cffLib.cffExpertSubsetStrings)
    check(iso == list(range(229)), 'ISOAdobe is SIDs 0..228')
    check(len(expert) == 166 and expert[:4] == [0, 1, 229, 230], 'Expert charset')
    check(len(subset) == 87 and subset[:4] == [0, 1, 231, 232], 'ExpertSubset charset')
    return strings, iso, expert, subset


def cross_check_gs_cff(path, strings):
    if not os.path.exists(path):
        print('gen_tables: note: ghostscript CFF strings not found, cross-check skipped')
        return
    toks = ps_tokens(open(path, encoding='latin-1').read())
    i = toks.index('/CFFStandardStrings') + 2
    gs = []
    while toks[i].startswith('/'):
        gs.append(toks[i][1:])
        i += 1
    check(gs == strings, 'CFF strings equal ghostscript\'s')
    print('gen_tables: CFF strings equal ghostscript\'s')


# ---------------------------------------------------------------------------
# Adobe-Japan1 CMaps

LAST_CID = 8719  # last CID of Adobe-Japan1-2


def rng(*spans):
    out = []
    for s in spans:
        out.extend(range(s[0], s[1] + 1) if isinstance(s, tuple) else [s])
    return out


RKSJ2 = rng((0x81, 0x9F), (0xE0, 0xFC))
RKSJ1 = rng((0x20, 0x7E), (0xA0, 0xDF))
PV1 = rng((0x20, 0x7E), 0x80, (0xA0, 0xDF), (0xFD, 0xFF))
EUC2 = rng(0x8E, (0xA1, 0xFE))
ASCII1 = rng((0x20, 0x7E))
JIS2 = rng((0x21, 0x7E))

# (name, writing mode, first bytes of two-byte codes, one-byte codes with a CID)
ENC16 = [
    ("78-EUC-H", 0, EUC2, ASCII1), ("78-EUC-V", 1, EUC2, ASCII1),
    ("78-H", 0, JIS2, []), ("78-RKSJ-H", 0, RKSJ2, RKSJ1), ("78-RKSJ-V", 1, RKSJ2, RKSJ1),
    ("78-V", 1, JIS2, []), ("78ms-RKSJ-H", 0, RKSJ2, RKSJ1), ("78ms-RKSJ-V", 1, RKSJ2, RKSJ1),
    ("83pv-RKSJ-H", 0, RKSJ2, PV1), ("90ms-RKSJ-H", 0, RKSJ2, RKSJ1),
    ("90ms-RKSJ-V", 1, RKSJ2, RKSJ1), ("90msp-RKSJ-H", 0, RKSJ2, RKSJ1),
    ("90msp-RKSJ-V", 1, RKSJ2, RKSJ1), ("90pv-RKSJ-H", 0, RKSJ2, PV1),
    ("90pv-RKSJ-V", 1, RKSJ2, PV1), ("Add-H", 0, JIS2, []), ("Add-RKSJ-H", 0, RKSJ2, RKSJ1),
    ("Add-RKSJ-V", 1, RKSJ2, RKSJ1), ("Add-V", 1, JIS2, []),
    ("Adobe-Japan1-0", 0, rng((0x00, 0x20)), []), ("Adobe-Japan1-1", 0, rng((0x00, 0x20)), []),
    ("Adobe-Japan1-2", 0, rng((0x00, 0x22)), []),
    ("EUC-H", 0, EUC2, ASCII1), ("EUC-V", 1, EUC2, ASCII1), ("Ext-H", 0, JIS2, []),
    ("Ext-RKSJ-H", 0, RKSJ2, RKSJ1), ("Ext-RKSJ-V", 1, RKSJ2, RKSJ1), ("Ext-V", 1, JIS2, []),
    ("H", 0, JIS2, []), ("Hankaku", 0, [], rng((0x20, 0x7E), (0x81, 0x9F), (0xA1, 0xFF))),
    ("Hiragana", 0, [], rng((0x20, 0x62), (0x66, 0x7E))), ("Katakana", 0, [], ASCII1),
    ("NWP-H", 0, JIS2, []), ("NWP-V", 1, JIS2, []), ("RKSJ-H", 0, RKSJ2, RKSJ1),
    ("RKSJ-V", 1, RKSJ2, RKSJ1), ("Roman", 0, [], ASCII1),
    ("UniJIS-UCS2-H", 0, rng((0x00, 0xD7), (0xE0, 0xFF)), []),
    ("UniJIS-UCS2-V", 1, rng((0x00, 0xD7), (0xE0, 0xFF)), []),
    ("V", 1, JIS2, []), ("WP-Symbol", 0, [], rng((0x01, 0x5E), (0x61, 0x77))),
    ("Identity-H", 0, rng((0x00, 0x22)), []), ("Identity-V", 1, rng((0x00, 0x22)), []),
]

# Built by rule: two-byte codes up to the given last code map to CID = code.
IDENTITY_LAST = {"Adobe-Japan1-0": 0x20FF, "Adobe-Japan1-1": 0x20FF, "Adobe-Japan1-2": 0x22FF}

# The V CMaps that take over an H CMap (usecmap).
USECMAP_V = ["78-EUC-V", "78-RKSJ-V", "78-V", "78ms-RKSJ-V", "90ms-RKSJ-V", "90msp-RKSJ-V",
             "90pv-RKSJ-V", "Add-RKSJ-V", "Add-V", "EUC-V", "Ext-RKSJ-V", "Ext-V", "NWP-V",
             "RKSJ-V", "UniJIS-UCS2-V", "V"]


def hexcode(tok):
    check(tok[0] == '<' and tok[-1] == '>', 'hex code %s' % tok)
    h = re.sub(r'\s', '', tok[1:-1])
    check(len(h) % 2 == 0 and len(h) > 0, 'whole bytes in %s' % tok)
    return len(h) // 2, int(h, 16)


class CMap:
    def __init__(self):
        self.wmode = 0
        self.codespace = []      # (nbytes, lo, hi)
        self.maps = {}           # (nbytes, code) -> cid
        self.parent = None
        self.title = ''
        self.notice = []


def parse_cmap(path):
    raw = open(path, encoding='latin-1').read()
    cm = CMap()
    for line in raw.splitlines():
        if line.startswith('%%Title:'):
            cm.title = line[8:].strip()
        if line.startswith('%%Copyright:'):
            cm.notice.append(line[12:].rstrip())
    toks = ps_tokens(raw)
    i = 0
    while i < len(toks):
        t = toks[i]
        if t == 'begincodespacerange':
            i += 1
            while toks[i] != 'endcodespacerange':
                (n1, lo), (n2, hi) = hexcode(toks[i]), hexcode(toks[i + 1])
                check(n1 == n2, 'codespace ends of one length')
                cm.codespace.append((n1, lo, hi))
                i += 2
        elif t == 'begincidrange':
            i += 1
            while toks[i] != 'endcidrange':
                (n1, lo), (n2, hi), cid = hexcode(toks[i]), hexcode(toks[i + 1]), int(toks[i + 2])
                check(n1 == n2 and lo <= hi, 'cidrange ends')
                for c in range(lo, hi + 1):
                    cm.maps[(n1, c)] = cid + c - lo
                i += 3
        elif t == 'begincidchar':
            i += 1
            while toks[i] != 'endcidchar':
                (n1, c), cid = hexcode(toks[i]), int(toks[i + 1])
                cm.maps[(n1, c)] = cid
                i += 2
        elif t == 'beginnotdefrange':
            # Unlisted codes map to CID 0: notdef ranges are not kept.
            while toks[i] != 'endnotdefrange':
                i += 1
        elif t == 'usecmap':
            check(toks[i - 1].startswith('/'), 'usecmap names a CMap')
            cm.parent = toks[i - 1][1:]
        elif t == '/WMode':
            check(toks[i + 2] == 'def', '/WMode n def')
            cm.wmode = int(toks[i + 1])
        i += 1
    return cm


def load_cmap(cmapdir, name):
    cm = parse_cmap(os.path.join(cmapdir, name))
    if cm.parent:
        par = parse_cmap(os.path.join(cmapdir, cm.parent))
        check(par.parent is None, 'usecmap chains are one level deep')
        maps = dict(par.maps)
        maps.update(cm.maps)
        cm.maps = maps
        cm.codespace = par.codespace + cm.codespace
    return cm


def build_cmap(cmapdir, name, wmode, two, one):
    codelen = [1] * 256
    map1 = [0] * 256
    if name in IDENTITY_LAST or name.startswith('Identity'):
        last = IDENTITY_LAST.get(name, 0x22FF)
        for b in range(last // 256 + 1):
            codelen[b] = 2
        ranges = [(0x0000, 0)]
        cm = None
        if name in IDENTITY_LAST and os.path.exists(os.path.join(cmapdir, name)):
            # Adobe's file covers a prefix of the rule's codes.
            cm = load_cmap(cmapdir, name)
            check(all(n == 2 and c == cid and c <= last for (n, c), cid in cm.maps.items()),
                  '%s file agrees with the identity rule' % name)
        dropped = 0
    else:
        cm = load_cmap(cmapdir, name)
        check(cm.wmode == wmode, '%s writing mode' % name)
        for n, lo, hi in cm.codespace:
            check(n in (1, 2), '%s: codes of one or two bytes' % name)
            if n == 2:
                for b in range(lo >> 8, (hi >> 8) + 1):
                    codelen[b] = 2
        two_maps = {}
        dropped = 0
        for (n, c), cid in cm.maps.items():
            if cid > LAST_CID:
                dropped += 1
                continue
            if n == 1:
                check(codelen[c] == 1, '%s: one-byte code 0x%02X is not a first byte' % (name, c))
                map1[c] = cid
            else:
                check(codelen[c >> 8] == 2, '%s: two-byte code 0x%04X in a codespace' % (name, c))
                two_maps[c] = cid
        ranges = []
        prev = None
        for c in sorted(two_maps):
            cid = two_maps[c]
            if prev and c == prev[0] + 1 and cid == prev[1] + 1:
                prev = (c, cid)
                continue
            ranges.append((c, cid))
            prev = (c, cid)
        check(all(c < 0xFFFF for c in two_maps), '%s: no code at the sentinel' % name)
        if not ranges or ranges[0][0] != 0:
            ranges.insert(0, (0x0000, 0))
        else:
            check(ranges[0][1] == 0, '%s: code 0x0000 maps to CID 0' % name)
    ranges.append((0xFFFF, 0))
    check([b for b in range(256) if codelen[b] == 2] == two, '%s: two-byte first bytes' % name)
    check([b for b in range(256) if codelen[b] == 1 and map1[b]] == one,
          '%s: one-byte codes with a CID' % name)
    check(all(cid <= LAST_CID for cid in map1), '%s: one-byte CIDs in Adobe-Japan1-2' % name)
    return {'name': name, 'wmode': wmode, 'codelen': codelen, 'map1': map1, 'map2': ranges,
            'dropped': dropped, 'cmap': cm}


def decode(enc, data):
    b0 = data[0]
    if enc['codelen'][b0] == 1:
        return enc['map1'][b0]
    code = b0 * 256 + data[1]
    m = enc['map2']
    lo, hi = 0, len(m)
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if code < m[mid][0]:
            hi = mid
        else:
            lo = mid
    return m[lo][1] + code - m[lo][0]


def make_cmaps(cmapdir):
    names = [e[0] for e in ENC16]
    check(len(names) == 43 and len(set(names)) == 43, '43 built-in 16-bit encodings')
    for name in USECMAP_V:
        check(parse_cmap(os.path.join(cmapdir, name)).parent is not None, '%s uses an H CMap' % name)
    encs = {}
    for name, wmode, two, one in ENC16:
        encs[name] = build_cmap(cmapdir, name, wmode, two, one)
    # Every decoded code of a CMap gives the file's CID (dropped ones aside).
    for name, e in encs.items():
        cm = e['cmap']
        if cm is None or name in IDENTITY_LAST:
            continue
        for (n, c), cid in cm.maps.items():
            if cid <= LAST_CID:
                data = bytes([c]) if n == 1 else bytes([c >> 8, c & 0xFF])
                check(decode(e, data) == cid, '%s: code 0x%X decodes to %d' % (name, c, cid))
    check(decode(encs['H'], b'\x21\x21') == 633, 'H 0x2121 -> 633')
    check(decode(encs['V'], b'\x21\x22') == 7887 and decode(encs['H'], b'\x21\x22') == 634,
          'V overrides its parent at 0x2122')
    check([decode(encs['Roman'], bytes([c])) for c in range(0x20, 0x7F)] == list(range(231, 326)),
          'Roman 0x20-0x7E -> 231-325')
    check(decode(encs['Katakana'], b'\x20') == 326, 'Katakana 0x20 -> 326')
    check(decode(encs['90ms-RKSJ-H'], b'\x20') == 231, '90ms-RKSJ-H 0x20 -> 231')
    check(encs['90ms-RKSJ-H']['codelen'][0x82] == 2, '90ms-RKSJ-H 0x82 starts two-byte codes')
    check(decode(encs['90ms-RKSJ-H'], b'\x82\xa0') == 843, '90ms-RKSJ-H 0x82A0 -> 843')
    check(decode(encs['Identity-H'], b'\x03\xe8') == 1000, 'Identity-H 0x03E8 -> 1000')
    check(decode(encs['Identity-H'], b'\x41') == 0, 'Identity-H 0x41 -> 0')
    for name, e in encs.items():
        check(all(cid <= LAST_CID for c, cid in e['map2'] if not name.startswith(('Adobe', 'Identity'))),
              '%s: no CID above %d' % (name, LAST_CID))
        check(e['dropped'] == (1597 if name.startswith('UniJIS') else 0),
              '%s: mappings beyond Adobe-Japan1-2 (%d)' % (name, e['dropped']))
    # Supplement 2 is kept: the CMaps that need it still reach it.
    for name in ['78ms-RKSJ-H', '90ms-RKSJ-H', '90msp-RKSJ-V', 'Ext-H', 'Ext-RKSJ-V', 'UniJIS-UCS2-H']:
        cm = encs[name]['cmap']
        check(any(8359 <= cid <= LAST_CID for cid in cm.maps.values()), '%s uses Supplement 2' % name)
    return encs


# ---------------------------------------------------------------------------
# Adobe-GB1, Adobe-CNS1 and Adobe-Korea1 CMaps

# (collection, [(CMap, the CMap whose two-byte ranges it shares or None)]).
# A V CMap takes over its H twin (usecmap) and changes a few codes; a
# UTF-16 CMap adds codes to the UCS-2 one of its collection. Such a CMap
# keeps only its differences (and its four-byte codes) as exceptions.
CJK = [
    ('GB1', [('GB-EUC-H', None), ('GB-EUC-V', 'GB-EUC-H'),
             ('GBpc-EUC-H', None), ('GBpc-EUC-V', 'GBpc-EUC-H'),
             ('GBK-EUC-H', None), ('GBK-EUC-V', 'GBK-EUC-H'),
             ('UniGB-UCS2-H', None), ('UniGB-UCS2-V', 'UniGB-UCS2-H'),
             ('UniGB-UTF16-H', 'UniGB-UCS2-H'), ('UniGB-UTF16-V', 'UniGB-UCS2-H')]),
    ('CNS1', [('B5pc-H', None), ('B5pc-V', 'B5pc-H'),
              ('ETen-B5-H', None), ('ETen-B5-V', 'ETen-B5-H'),
              ('HKscs-B5-H', None), ('HKscs-B5-V', 'HKscs-B5-H'),
              ('UniCNS-UCS2-H', None), ('UniCNS-UCS2-V', 'UniCNS-UCS2-H'),
              ('UniCNS-UTF16-H', 'UniCNS-UCS2-H'), ('UniCNS-UTF16-V', 'UniCNS-UCS2-H')]),
    ('Korea1', [('KSC-EUC-H', None), ('KSC-EUC-V', 'KSC-EUC-H'),
                ('KSCms-UHC-H', None), ('KSCms-UHC-V', 'KSCms-UHC-H'),
                ('KSCpc-EUC-H', None),
                ('UniKS-UCS2-H', None), ('UniKS-UCS2-V', 'UniKS-UCS2-H'),
                ('UniKS-UTF16-H', 'UniKS-UCS2-H'), ('UniKS-UTF16-V', 'UniKS-UCS2-H')]),
]


def cmap_ordering(path):
    toks = ps_tokens(open(path, encoding='latin-1').read())
    i = toks.index('/Ordering')
    return toks[i + 1].strip('()')


def decode_map2(pairs, code):
    lo, hi = 0, len(pairs)
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if code < pairs[mid][0]:
            hi = mid
        else:
            lo = mid
    return pairs[lo][1] + code - pairs[lo][0]


def map2_of(maps):
    """Range pairs over the two-byte codes, from (0x0000, 0) to (0xFFFF, 0)."""
    ranges = []
    prev = None
    for c in sorted(maps):
        cid = maps[c]
        if prev and c == prev[0] + 1 and cid == prev[1] + 1:
            prev = (c, cid)
            continue
        ranges.append((c, cid))
        prev = (c, cid)
    if not ranges or ranges[0][0] != 0:
        ranges.insert(0, (0x0000, 0))
    ranges.append((0xFFFF, 0))
    return ranges


def runs_of(codes):
    """(first, last, CID of first) triples of consecutive codes and CIDs."""
    out = []
    for c, cid in sorted(codes.items()):
        if out and c == out[-1][1] + 1 and cid == out[-1][2] + c - out[-1][0]:
            out[-1] = (out[-1][0], c, out[-1][2])
        else:
            out.append((c, c, cid))
    return out


def build_cjk_cmap(cmapdir, name, base, built):
    cm = load_cmap(cmapdir, name)
    check(cm.wmode == (1 if name.endswith('-V') else 0), '%s writing mode' % name)
    codelen = [0] * 256
    for n, lo, hi in cm.codespace:
        check(n in (1, 2, 4), '%s: codes of one, two or four bytes' % name)
        for b in range(lo >> (8 * (n - 1)), (hi >> (8 * (n - 1))) + 1):
            check(codelen[b] in (0, n), '%s: first byte 0x%02X has one code length' % (name, b))
            codelen[b] = n
    # First bytes outside every codespace range are one-byte codes (CID 0).
    codelen = [n or 1 for n in codelen]
    map1 = [0] * 256
    two, four = {}, {}
    for (n, c), cid in cm.maps.items():
        check(codelen[c >> (8 * (n - 1))] == n, '%s: code 0x%X in a codespace' % (name, c))
        check(0 < cid < 65536, '%s: CID %d fits 16 bits' % (name, cid))
        if n == 1:
            map1[c] = cid
        elif n == 2:
            two[c] = cid
        else:
            four[c] = cid
    if base is None:
        map2 = map2_of({c: cid for c, cid in two.items() if c != 0xFFFF})
        exceps = {c: cid for c, cid in two.items() if c == 0xFFFF}
    else:
        map2 = built[base]['map2']
        exceps = {c: cid for c, cid in two.items() if decode_map2(map2, c) != cid}
    exceps.update(four)
    check(all(0xD800DC00 <= c <= 0xDBFFDFFF for c in four), '%s: four-byte codes are UTF-16' % name)
    return {'name': name, 'wmode': cm.wmode, 'codelen': codelen, 'map1': map1, 'map2': map2,
            'base': base, 'exceps': runs_of(exceps), 'cmap': cm}


def decode_cjk(e, data):
    b0 = data[0]
    n = e['codelen'][b0]
    if n == 1:
        return e['map1'][b0]
    code = int.from_bytes(data[:n], 'big')
    for lo, hi, cid in e['exceps']:
        if lo <= code <= hi:
            return cid + code - lo
    if n != 2:
        return 0
    return decode_map2(e['map2'], code)


def make_cjk_cmaps(cmapdir):
    colls = []
    for ordering, names in CJK:
        built = {}
        for name, base in names:
            check(cmap_ordering(os.path.join(cmapdir, name)) == ordering,
                  '%s is a CMap of Adobe-%s' % (name, ordering))
            built[name] = build_cjk_cmap(cmapdir, name, base, built)
        # Every code of every CMap decodes to the file's CID.
        for name, e in built.items():
            for (n, c), cid in e['cmap'].maps.items():
                check(decode_cjk(e, c.to_bytes(n, 'big')) == cid,
                      '%s: code 0x%X decodes to %d' % (name, c, cid))
        colls.append((ordering, [built[n] for n, b in names]))
    d = {e['name']: e for o, es in colls for e in es}
    # Samples: the first hanzi of GB 2312 (0xB0A1) and of Big Five (0xA440),
    # the first hangul syllable of KS X 1001 (0xB0A1), reached through the
    # legacy and the Unicode CMaps alike.
    check(decode_cjk(d['GB-EUC-H'], b'\xb0\xa1') == decode_cjk(d['UniGB-UCS2-H'], b'\x55\x4a'),
          'GB-EUC-H 0xB0A1 is U+554A')
    check(decode_cjk(d['GBK-EUC-H'], b'\xb0\xa1') == decode_cjk(d['GB-EUC-H'], b'\xb0\xa1'),
          'GBK-EUC-H extends GB-EUC-H')
    check(decode_cjk(d['ETen-B5-H'], b'\xa4\x40') == decode_cjk(d['UniCNS-UCS2-H'], b'\x4e\x00'),
          'ETen-B5-H 0xA440 is U+4E00')
    check(decode_cjk(d['KSC-EUC-H'], b'\xb0\xa1') == decode_cjk(d['UniKS-UCS2-H'], b'\xac\x00'),
          'KSC-EUC-H 0xB0A1 is U+AC00')
    check(decode_cjk(d['UniCNS-UTF16-H'], b'\xd8\x40\xdc\x21') == 15861,
          'UniCNS-UTF16-H maps U+20021 to 15861')
    check(d['UniGB-UTF16-H']['codelen'][0xD8] == 4 and d['GBK-EUC-H']['codelen'][0x81] == 2,
          'code lengths by first byte')
    return colls


# ---------------------------------------------------------------------------
# Text-output tables

ASCII7_EXTRA = [
    "Aacute", "Acircumflex", "Adieresis", "Agrave", "Aring", "Atilde", "AE", "Ccedilla",
    "Eacute", "Ecircumflex", "Edieresis", "Egrave", "Iacute", "Icircumflex", "Idieresis",
    "Igrave", "Lslash", "Ntilde", "Oacute", "Ocircumflex", "Odieresis", "Ograve", "Oslash",
    "Otilde", "OE", "Scaron", "Uacute", "Ucircumflex", "Udieresis", "Ugrave", "Yacute",
    "Ydieresis", "Zcaron", "aacute", "acircumflex", "adieresis", "agrave", "aring", "atilde",
    "ae", "ccedilla", "eacute", "ecircumflex", "edieresis", "egrave", "fi", "fl", "ff", "ffi",
    "ffl", "dotlessi", "iacute", "icircumflex", "idieresis", "igrave", "lslash", "ntilde",
    "oacute", "ocircumflex", "odieresis", "ograve", "oslash", "otilde", "oe", "scaron",
    "uacute", "ucircumflex", "udieresis", "ugrave", "yacute", "ydieresis", "zcaron",
    "brokenbar", "bullet", "ellipsis", "emdash", "endash", "hyphen", "quotedblleft",
    "quotedblright", "quotesingle", "registered", "trademark",
]

LATIN1_EXTRA = ["Lslash", "OE", "Scaron", "Ydieresis", "Zcaron", "fi", "fl", "ff", "ffi", "ffl",
                "dotlessi", "lslash", "oe", "scaron", "zcaron", "bullet", "ellipsis", "emdash",
                "hyphen", "quotedblleft", "quotedblright", "quotesingle", "trademark"]


def make_text_tables(enc):
    latin1 = [None] * 256
    for c in range(32, 127):
        latin1[c] = enc['standard'][c]
    latin1[45] = 'minus'
    for c in range(161, 256):
        latin1[c] = enc['winansi'][c]
    latin1[173] = 'endash'
    latin1 += LATIN1_EXTRA
    check(len(latin1) == 279, 'isoLatin1EncodingNames has 279 codes')
    check(latin1[39] == 'quoteright' and latin1[96] == 'quoteleft', 'Latin-1 39, 96')
    ascii7 = latin1[:128] + ASCII7_EXTRA
    check(len(ascii7) == 211, 'ascii7EncodingNames has 211 codes')
    return latin1, ascii7


# ---------------------------------------------------------------------------
# Output

def c_str(s):
    return 'nullptr' if s is None else '"%s"' % s


def emit_names(out, cname, names, per_line=8):
    out.append('const char *const %s[%d] = {' % (cname, len(names)))
    for i in range(0, len(names), per_line):
        row = ', '.join(c_str(n) for n in names[i:i + per_line])
        out.append('  /* 0x%02X */ %s,' % (i, row))
    out.append('};')
    out.append('')


def emit_numbers(out, decl, values, per_line=16, fmt='%d'):
    out.append(decl + ' = {')
    for i in range(0, len(values), per_line):
        out.append('  ' + ', '.join(fmt % v for v in values[i:i + per_line]) + ',')
    out.append('};')
    out.append('')


def header(src):
    return ['// Generated by tools/gen_tables.py from %s. Do not edit.' % src, '']


def write(root, rel, lines):
    path = os.path.join(root, rel)
    with open(path, 'w') as f:
        f.write('\n'.join(lines).rstrip('\n') + '\n')
    print('gen_tables: wrote %s' % rel)


def out_encodings(root, enc):
    o = header('reportlab\'s base encodings with the PDF 1.3 WinAnsi rows')
    o += ['#include "FontEncoding.h"', '']
    for key, cname in [('standard', 'standardEncodingNames'), ('symbol', 'symbolEncodingNames'),
                       ('zapf', 'zapfDingbatsEncodingNames'), ('macroman', 'macRomanEncodingNames'),
                       ('winansi', 'winAnsiEncodingNames')]:
        o.append('// %d codes' % len(enc[key]))
        emit_names(o, cname, enc[key])
    write(root, 'core/fonts/FontEncodingTables.cc', o)


def out_widths(root, widths):
    o = header('reportlab\'s metrics of the standard 14 fonts (Adobe\'s AFM files)')
    o += ['#include "GfxFont.h"', '']
    for font, table, mod, enckey in BUILTIN_FONTS:
        o.append('// %s, indexed by the codes of %s' % (font, ENCODING_OBJECTS[enckey]))
        emit_numbers(o, 'const Gushort %s[%d]' % (table, len(widths[font])), widths[font])
    o.append('const BuiltinFont builtinFonts[numBuiltinFonts + 1] = {')
    for font, table, mod, enckey in BUILTIN_FONTS:
        o.append('  {"%s", %s, &%s},' % (font, table, ENCODING_OBJECTS[enckey]))
    o.append('  {nullptr, nullptr, nullptr},')
    o.append('};')
    o.append('')
    tbl = {f: t for f, t, _, _ in BUILTIN_FONTS}
    o.append('const Gushort *const defCharWidths[12] = {')
    for font in DEF_CHAR_WIDTHS:
        o.append('  %s,' % tbl[font])
    o.append('};')
    write(root, 'core/fonts/BuiltinFontTables.cc', o)


def out_cff(root, std, expert, strings, iso, exp_cs, subset):
    o = header('fontTools\' CFF tables and the ghostscript Expert encoding')
    o += ['#include "FontFile.h"', '']
    o.append('// StandardEncoding, codes 0-255')
    emit_names(o, 'type1StdEncodingNames', std[:256])
    o.append('// CFF Expert encoding')
    emit_names(o, 'type1ExpertEncodingNames', expert)
    o.append('// CFF standard strings, SIDs 0-390')
    emit_names(o, 'type1CStdStrings', strings)
    emit_numbers(o, 'const Gushort type1CISOAdobeCharset[%d]' % len(iso), iso)
    emit_numbers(o, 'const Gushort type1CExpertCharset[%d]' % len(exp_cs), exp_cs)
    emit_numbers(o, 'const Gushort type1CExpertSubsetCharset[%d]' % len(subset), subset)
    write(root, 'core/fonts/FontFileTables.cc', o)


def cmap_ident(name):
    return 'cmap' + re.sub(r'[^0-9A-Za-z]', '', name)


def out_cmaps(root, encs, notice, cmapdir):
    o = header('Adobe\'s Adobe-Japan1 CMap resources (ghostscript 10.0.0 source, Resource/CMap)')
    o.append('// The CMap data carries this notice:')
    o.append('//')
    o += [('//' + line).rstrip() for line in notice]
    o.append('')
    o.append('#include "GfxFont.h"')
    o.append('')
    o.append('// A two-byte code that a CMap leaves out maps on from the range')
    o.append('// before it, because a range list cannot send a gap to one CID.')
    o.append('// Mappings beyond CID %d (the end of Adobe-Japan1-2) are left out.' % LAST_CID)
    o.append('')
    done_map2 = {}
    for name, wmode, two, one in ENC16:
        e = encs[name]
        share = 'Adobe-Japan1-2' if name.startswith('Identity') else None
        if share:
            done_map2[name] = done_map2[share]
            continue
        ident = cmap_ident(name) + 'Map2'
        flat = [v for pair in e['map2'] for v in pair]
        o.append('// %s: %d ranges' % (name, len(e['map2'])))
        o.append('static const Gushort %s[%d] = {' % (ident, len(flat)))
        pairs = e['map2']
        for i in range(0, len(pairs), 8):
            o.append('  ' + ' '.join('0x%04X, %d,' % p for p in pairs[i:i + 8]))
        o.append('};')
        o.append('')
        done_map2[name] = ident
    for name, wmode, two, one in ENC16:
        e = encs[name]
        if name == 'Identity-H':
            continue
        ident = cmap_ident(name)
        o.append('static const GfxFontEncoding16 %s = {' % ident)
        o.append('  %d,' % wmode)
        o.append('  {')
        for i in range(0, 256, 32):
            o.append('    ' + ', '.join(str(v) for v in e['codelen'][i:i + 32]) + ',')
        o.append('  },')
        if any(e['map1']):
            o.append('  {')
            for i in range(0, 256, 16):
                o.append('    ' + ', '.join(str(v) for v in e['map1'][i:i + 16]) + ',')
            o.append('  },')
        else:
            o.append('  {0},')
        o.append('  %s,' % done_map2[name])
        o.append('  %d,' % len(e['map2']))
        o.append('  nullptr,')
        o.append('  0,')
        o.append('};')
        o.append('')
    o.append('const GfxFontEnc16Entry gfxFontEnc16Tab[numGfxFontEnc16 + 1] = {')
    for name, wmode, two, one in ENC16:
        target = 'Adobe-Japan1-2' if name == 'Identity-H' else name
        o.append('  {"%s", &%s},' % (name, cmap_ident(target)))
    o.append('  {nullptr, nullptr},')
    o.append('};')
    write(root, 'core/fonts/CMapTables.cc', o)


def out_cjk_cmaps(root, colls, notice):
    o = header('Adobe\'s Adobe-GB1, Adobe-CNS1 and Adobe-Korea1 CMap resources '
               '(ghostscript 10.0.0 source, Resource/CMap)')
    o.append('// The CMap data carries this notice:')
    o.append('//')
    o += [('//' + line).rstrip() for line in notice]
    o.append('')
    o.append('#include "GfxFont.h"')
    o.append('')
    o.append('// A two-byte code that a CMap leaves out maps on from the range')
    o.append('// before it, because a range list cannot send a gap to one CID.')
    o.append('// A CMap that takes over another (a V CMap its H twin, a UTF-16 one')
    o.append('// the UCS-2 one) shares its ranges and keeps what differs, with its')
    o.append('// four-byte codes, as exceptions.')
    o.append('')
    total = 0
    for ordering, encs in colls:
        for e in encs:
            ident = cmap_ident(e['name'])
            if e['base'] is None:
                pairs = e['map2']
                o.append('// %s: %d ranges' % (e['name'], len(pairs)))
                o.append('static const Gushort %sMap2[%d] = {' % (ident, 2 * len(pairs)))
                for i in range(0, len(pairs), 8):
                    o.append('  ' + ' '.join('0x%04X, %d,' % p for p in pairs[i:i + 8]))
                o.append('};')
                o.append('')
                total += 4 * len(pairs)
            if e['exceps']:
                ex = e['exceps']
                o.append('// %s: %d exceptions' % (e['name'], len(ex)))
                o.append('static const Guint %sExceps[%d] = {' % (ident, 3 * len(ex)))
                for i in range(0, len(ex), 6):
                    o.append('  ' + ' '.join('0x%X, 0x%X, %d,' % t for t in ex[i:i + 6]))
                o.append('};')
                o.append('')
                total += 12 * len(ex)
    for ordering, encs in colls:
        for e in encs:
            ident = cmap_ident(e['name'])
            o.append('static const GfxFontEncoding16 %s = {' % ident)
            o.append('  %d,' % e['wmode'])
            o.append('  {')
            for i in range(0, 256, 32):
                o.append('    ' + ', '.join(str(v) for v in e['codelen'][i:i + 32]) + ',')
            o.append('  },')
            if any(e['map1']):
                o.append('  {')
                for i in range(0, 256, 16):
                    o.append('    ' + ', '.join(str(v) for v in e['map1'][i:i + 16]) + ',')
                o.append('  },')
            else:
                o.append('  {0},')
            o.append('  %sMap2,' % cmap_ident(e['base'] or e['name']))
            o.append('  %d,' % len(e['map2']))
            if e['exceps']:
                o.append('  %sExceps,' % ident)
            else:
                o.append('  nullptr,')
            o.append('  %d,' % len(e['exceps']))
            o.append('};')
            o.append('')
            total += 256 + 512 + 32
    for ordering, encs in colls:
        o.append('const GfxFontEnc16Entry %sEnc16Tab[%d] = {' % (ordering.lower(), len(encs) + 1))
        for e in encs:
            o.append('  {"%s", &%s},' % (e['name'], cmap_ident(e['name'])))
        o.append('  {nullptr, nullptr},')
        o.append('};')
        o.append('')
    write(root, 'core/fonts/CJKCMapTables.cc', o)
    return total


def out_text(root, latin1, ascii7):
    o = header('reportlab\'s Standard and WinAnsi encodings with the output names')
    o += ['#include "TextOutputDev.h"', '']
    o.append('// ISO Latin-1 names, codes 0-255, then the names written by substitution')
    emit_names(o, 'isoLatin1EncodingNames', latin1)
    o.append('// 7-bit ASCII names, codes 0-127, then the names written by substitution')
    emit_names(o, 'ascii7EncodingNames', ascii7)
    write(root, 'text/TextEncodingTables.cc', o)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('cmapdir', help='folder of the CMap resources')
    ap.add_argument('--expert', help='ExpertEncoding resource file')
    ap.add_argument('--afm', help='folder of the core-14 AFM files, for a cross-check')
    ap.add_argument('--out', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'),
                    help='repository root to write into')
    ap.add_argument('--check-only', action='store_true', help='check, write nothing')
    args = ap.parse_args()
    resdir = os.path.join(args.cmapdir, '..')
    expert_path = args.expert or os.path.join(resdir, 'Encoding', 'ExpertEncoding')

    enc = load_base_encodings()
    cross_check_gs_encodings(os.path.join(resdir, 'Init'), enc)
    expert = read_expert_encoding(expert_path)
    widths = make_widths(enc, args.afm)
    strings, iso, exp_cs, subset = make_cff()
    cross_check_gs_cff(os.path.join(resdir, '..', 'lib', 'gs_css_e.ps'), strings)
    encs = make_cmaps(args.cmapdir)
    notice = encs['H']['cmap'].notice
    check(any('Redistribution and use in source and binary forms' in l for l in notice),
          'CMap notice found')
    colls = make_cjk_cmaps(args.cmapdir)
    latin1, ascii7 = make_text_tables(enc)
    total = sum(4 * len(e['map2']) + 4 + 256 + 512 + 8 for n, e in encs.items()
                if n != 'Identity-H')
    print('gen_tables: all checks passed; 16-bit encodings take %d bytes' % total)
    if args.check_only:
        return
    out_encodings(args.out, enc)
    out_widths(args.out, widths)
    out_cff(args.out, enc['standard'], expert, strings, iso, exp_cs, subset)
    out_cmaps(args.out, encs, notice, args.cmapdir)
    out_text(args.out, latin1, ascii7)
    cjk = out_cjk_cmaps(args.out, colls, notice)
    print('gen_tables: the Chinese and Korean CMaps take %d bytes' % cjk)


if __name__ == '__main__':
    main()
