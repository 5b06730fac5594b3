#!/usr/bin/python3
"""Generates the CCITT fax code lookup tables of the CCITTFaxDecode filter.

Run with Debian's Python:

    /usr/bin/python3 tools/gen_fax_tables.py T4H [--out ROOT] [--check-only]

T4H is libtiff's libtiff/t4.h (libtiff-v4.5.0 in Debian's tiff_4.5.0.orig.tar.bz2),
read as data only: its TIFFFaxWhiteCodes[] and TIFFFaxBlackCodes[] rows
{length, code, run} are the modified Huffman codes of ITU-T T.4 (terminating
codes 0-63, makeup codes 64-1728, the extended makeup codes 1792-2560 shared
by both colours, and EOL); its G3CODE_INVALID rows are not codes and are
dropped. The two-dimensional mode codes (T.4 table 4) are listed below.

Every fact the tables must satisfy is asserted before anything is written.
The build never runs this script: its output, core/objects/CCITTFaxTables.cc, is
committed.
"""

import argparse
import os
import re
import sys


def check(cond, msg):
    if not cond:
        sys.exit('gen_fax_tables: check failed: ' + msg)


EOL_VALUE = -2

# T.4 table 4: the two-dimensional mode codes, with the values the decoder
# gives the modes.
TWO_DIM_CODES = [
    ('0001', 0, 'pass'),
    ('001', 1, 'horizontal'),
    ('1', 2, 'vertical 0'),
    ('011', 3, 'vertical right 1'),
    ('010', 4, 'vertical left 1'),
    ('000011', 5, 'vertical right 2'),
    ('000010', 6, 'vertical left 2'),
    ('0000011', 7, 'vertical right 3'),
    ('0000010', 8, 'vertical left 3'),
]


def read_t4(path):
    """The code rows of both colours as lists of (bit string, value)."""
    with open(path) as f:
        text = f.read()
    codes = {}
    for colour in ('White', 'Black'):
        m = re.search(r'TIFFFax%sCodes\[\]\s*=\s*\{(.*?)\n\};' % colour, text, re.S)
        check(m is not None, 'TIFFFax%sCodes found' % colour)
        rows = []
        for length, code, run in re.findall(
                r'\{\s*(\d+)\s*,\s*(0x[0-9A-Fa-f]+|\d+)\s*,\s*([-\w]+)\s*\}', m.group(1)):
            length, code = int(length), int(code, 0)
            if run == 'G3CODE_INVALID':
                continue
            value = EOL_VALUE if run == 'G3CODE_EOL' else int(run)
            check(0 < length <= 13 and code < (1 << length), 'row %s fits its length' % run)
            rows.append((format(code, '0%db' % length), value))
        codes[colour.lower()] = rows
    return codes


def check_code_set(name, rows):
    bits = {}
    for b, v in rows:
        check(v not in bits, '%s: value %d appears once' % (name, v))
        bits[v] = b
    strings = [b for b, v in rows]
    for i, a in enumerate(strings):
        for j, c in enumerate(strings):
            check(i == j or not c.startswith(a), '%s: %s is not a prefix of %s' % (name, a, c))
    return bits


def check_facts(codes):
    white = check_code_set('white', codes['white'])
    black = check_code_set('black', codes['black'])
    for name, tab in (('white', white), ('black', black)):
        values = sorted(v for v in tab if v >= 0)
        check(values == list(range(64)) + list(range(64, 2561, 64)),
              '%s: runs 0-63 and makeups 64-2560 (got %d values)' % (name, len(values)))
        check(tab[EOL_VALUE] == '000000000001', '%s: EOL is 000000000001' % name)
    check(white[0] == '00110101', 'white 0 is 00110101')
    check(black[0] == '0000110111', 'black 0 is 0000110111')
    check(white[64] == '11011', 'white 64 is 11011')
    check(black[64] == '0000001111', 'black 64 is 0000001111')
    for v in range(1792, 2561, 64):
        check(white[v] == black[v], 'extended makeup %d is the same for both colours' % v)
    check(white[1792] == '00000001000', 'white 1792 is 00000001000')
    check(black[1792] == '00000001000', 'black 1792 is 00000001000')
    strings = [b for b, _, _ in TWO_DIM_CODES]
    for a in strings:
        for c in strings:
            check(a == c or not c.startswith(a), 'mode codes: %s is not a prefix of %s' % (a, c))


class Table:
    """A lookup table indexed by the next `width` bits minus `base`: every
    index that begins with a code holds (length, value)."""

    def __init__(self, name, entries, width, base, source):
        self.name, self.width, self.base, self.source = name, width, base, source
        self.entries = [None] * entries

    def add(self, bits, value):
        n = len(bits)
        check(n <= self.width, '%s: code %s fits in %d bits' % (self.name, bits, self.width))
        first = int(bits, 2) << (self.width - n)
        for idx in range(first, first + (1 << (self.width - n))):
            slot = idx - self.base
            check(0 <= slot < len(self.entries), '%s: code %s inside the table' % (self.name, bits))
            check(self.entries[slot] is None, '%s: index %d begins with one code only' %
                  (self.name, idx))
            self.entries[slot] = (n, value)

    def verify(self, rows):
        """Each index holds exactly the code it begins with, or nothing."""
        for slot, entry in enumerate(self.entries):
            idx = format(slot + self.base, '0%db' % self.width)
            matches = [(len(b), v) for b, v in rows if idx.startswith(b)]
            check(len(matches) <= 1, '%s: index %s begins with at most one code' % (self.name, idx))
            check(entry == (matches[0] if matches else None),
                  '%s: index %s holds the code it begins with' % (self.name, idx))


def build_tables(codes):
    white, black = codes['white'], codes['black']
    two_dim = Table('twoDimTab1', 128, 7, 0, 'T.4 table 4: two-dimensional mode codes, next 7 bits')
    for b, v, _ in TWO_DIM_CODES:
        two_dim.add(b, v)
    two_dim.verify([(b, v) for b, v, _ in TWO_DIM_CODES])
    check(two_dim.entries[0] is None and two_dim.entries[1] is None,
          'twoDimTab1: 0000000 and 0000001 hold no code')

    white1 = Table('whiteTab1', 32, 12, 0,
                   'T.4 tables 2-3: white EOL and extended makeup codes, next 12 bits (first 7 zero)')
    white2 = Table('whiteTab2', 512, 9, 0,
                   'T.4 tables 2-3: the other white codes, next 9 bits (one of the first 7 set)')
    rows1, rows2 = [], []
    for b, v in white:
        if b.startswith('0000000'):
            check(11 <= len(b) <= 12, 'white code %s with seven leading zeros is 11-12 bits' % b)
            white1.add(b, v)
            rows1.append((b, v))
        else:
            check(4 <= len(b) <= 9, 'white code %s is 4-9 bits' % b)
            white2.add(b, v)
            rows2.append((b, v))
    white1.verify(rows1)
    white2.verify(rows2)
    check(all(e is None for e in white2.entries[:4]), 'whiteTab2: indexes 0-3 hold no code')

    black1 = Table('blackTab1', 128, 13, 0,
                   'T.4 tables 2-3: black codes with six leading zeros, next 13 bits')
    black2 = Table('blackTab2', 192, 12, 64,
                   'T.4 tables 2-3: black codes with four but not six leading zeros, '
                   'next 12 bits minus 64')
    black3 = Table('blackTab3', 64, 6, 0,
                   'T.4 tables 2-3: black codes with a bit set in the first four, next 6 bits')
    rows = ([], [], [])
    for b, v in black:
        if b.startswith('000000'):
            check(10 <= len(b) <= 13, 'black code %s with six leading zeros is 10-13 bits' % b)
            black1.add(b, v)
            rows[0].append((b, v))
        elif b.startswith('0000'):
            check(7 <= len(b) <= 12, 'black code %s with four leading zeros is 7-12 bits' % b)
            black2.add(b, v)
            rows[1].append((b, v))
        else:
            check(2 <= len(b) <= 6, 'black code %s is 2-6 bits' % b)
            black3.add(b, v)
            rows[2].append((b, v))
    black1.verify(rows[0])
    black2.verify(rows[1])
    black3.verify(rows[2])
    check(all(e is None for e in black3.entries[:4]), 'blackTab3: indexes 0-3 hold no code')
    # The one-lookup split used with EndOfBlock covers every code exactly once.
    check(len(rows1) + len(rows2) == len(white) and sum(map(len, rows)) == len(black),
          'every code is in one table')
    return [two_dim, white1, white2, black1, black2, black3]


def emit(tables):
    o = ['// Generated by tools/gen_fax_tables.py from libtiff 4.5.0\'s libtiff/t4.h '
         '(the ITU-T T.4 code rows). Do not edit.', '']
    o.append('#include "CCITTFaxStream.h"')
    o.append('')
    o.append('// Entries are {bits, value}: the code length, or -1 where the index begins')
    o.append('// no code; the run length, the two-dimensional mode, or -2 for EOL.')
    o.append('')
    for t in tables:
        o.append('// ' + t.source)
        o.append('const CCITTCodeEntry %s[%d] = {' % (t.name, len(t.entries)))
        cells = ['{%d, %d}' % (e if e else (-1, -1)) for e in t.entries]
        per = 8
        for i in range(0, len(cells), per):
            o.append('  ' + ', '.join(cells[i:i + per]) + ',')
        o.append('};')
        o.append('')
    return o


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('t4h', help="libtiff's libtiff/t4.h")
    ap.add_argument('--out', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'),
                    help='repository root to write into')
    ap.add_argument('--check-only', action='store_true', help='check, write nothing')
    args = ap.parse_args()
    codes = read_t4(args.t4h)
    check(len(codes['white']) == 105 and len(codes['black']) == 105,
          '105 rows per colour (64 terminating, 40 makeup, EOL)')
    check_facts(codes)
    tables = build_tables(codes)
    print('gen_fax_tables: all checks passed')
    if args.check_only:
        return
    lines = emit(tables)
    path = os.path.join(args.out, 'core', 'objects', 'CCITTFaxTables.cc')
    with open(path, 'w') as f:
        f.write('\n'.join(lines).rstrip('\n') + '\n')
    print('gen_fax_tables: wrote core/objects/CCITTFaxTables.cc')


if __name__ == '__main__':
    main()
