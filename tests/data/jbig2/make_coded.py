#!/usr/bin/python3
"""Writes small JBIG2 page streams (embedded form: segments only) that the
conformance sequence does not cover, each with its expected page as
decoded by jbig2dec (the independent reference decoder):

  refine-t0.jb2   a generic region, then a refinement of the page under it
                  (template 0, moved adaptive pixels, typical prediction)
  refine-t1.jb2   the same with template 1 (typical prediction)
  refine-ref.jb2  an intermediate generic region and a refinement of it
                  drawn at (5, 3) (expected page written here: jbig2dec
                  does not decode intermediate regions)
  text-huff.jb2   a symbol dictionary and a text region, both Huffman coded
                  with custom tables (code table segments), symbols stored
                  uncompressed, instances transposed from the bottom right

The coders here (arithmetic coder of T.88 Annex E, refinement templates,
Huffman tables) are written for these fixtures only.

    /usr/bin/python3 make_coded.py      (needs jbig2dec for the .pbm files)
"""
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

QE = [(0x5601, 1, 1, 1), (0x3401, 2, 6, 0), (0x1801, 3, 9, 0), (0x0AC1, 4, 12, 0),
      (0x0521, 5, 29, 0), (0x0221, 38, 33, 0), (0x5601, 7, 6, 1), (0x5401, 8, 14, 0),
      (0x4801, 9, 14, 0), (0x3801, 10, 14, 0), (0x3001, 11, 17, 0), (0x2401, 12, 18, 0),
      (0x1C01, 13, 20, 0), (0x1601, 29, 21, 0), (0x5601, 15, 14, 1), (0x5401, 16, 14, 0),
      (0x5101, 17, 15, 0), (0x4801, 18, 16, 0), (0x3801, 19, 17, 0), (0x3401, 20, 18, 0),
      (0x3001, 21, 19, 0), (0x2801, 22, 19, 0), (0x2401, 23, 20, 0), (0x2201, 24, 21, 0),
      (0x1C01, 25, 22, 0), (0x1801, 26, 23, 0), (0x1601, 27, 24, 0), (0x1401, 28, 25, 0),
      (0x1201, 29, 26, 0), (0x1101, 30, 27, 0), (0x0AC1, 31, 28, 0), (0x09C1, 32, 29, 0),
      (0x08A1, 33, 30, 0), (0x0521, 34, 31, 0), (0x0441, 35, 32, 0), (0x02A1, 36, 33, 0),
      (0x0221, 37, 34, 0), (0x0141, 38, 35, 0), (0x0111, 39, 36, 0), (0x0085, 40, 37, 0),
      (0x0049, 41, 38, 0), (0x0025, 42, 39, 0), (0x0015, 43, 40, 0), (0x0009, 44, 41, 0),
      (0x0005, 45, 42, 0), (0x0001, 45, 43, 0), (0x5601, 46, 46, 0)]


class MQ:
    """The arithmetic encoder; contexts are dict entries [index, mps]."""

    def __init__(self):
        self.a, self.c, self.ct, self.out = 0x8000, 0, 12, [0]
        self.cx = {}

    def encode(self, ctx, bit):
        st = self.cx.setdefault(ctx, [0, 0])
        qe, nmps, nlps, sw = QE[st[0]]
        self.a -= qe
        if bit == st[1]:
            if not self.a & 0x8000:
                if self.a < qe:
                    self.a = qe
                else:
                    self.c += qe
                st[0] = nmps
                self.renorm()
            else:
                self.c += qe
        else:
            if self.a < qe:
                self.c += qe
            else:
                self.a = qe
            if sw:
                st[1] = 1 - st[1]
            st[0] = nlps
            self.renorm()

    def renorm(self):
        while True:
            self.a = (self.a << 1) & 0xFFFFFFFF
            self.c = (self.c << 1) & 0xFFFFFFFF
            self.ct -= 1
            if self.ct == 0:
                self.byte_out()
            if self.a & 0x8000:
                break

    def byte_out(self):
        if self.out[-1] == 0xFF:
            self.out.append((self.c >> 20) & 0xFF)
            self.c &= 0xFFFFF
            self.ct = 7
        elif self.c < 0x8000000:
            self.out.append((self.c >> 19) & 0xFF)
            self.c &= 0x7FFFF
            self.ct = 8
        else:
            self.out[-1] += 1
            if self.out[-1] == 0xFF:
                self.c &= 0x7FFFFFF
                self.out.append((self.c >> 20) & 0xFF)
                self.c &= 0xFFFFF
                self.ct = 7
            else:
                self.out.append((self.c >> 19) & 0xFF)
                self.c &= 0x7FFFF
                self.ct = 8

    def finish(self):
        tempc = self.c + self.a
        self.c |= 0xFFFF
        if self.c >= tempc:
            self.c -= 0x8000
        self.c = (self.c << self.ct) & 0xFFFFFFFF
        self.byte_out()
        self.c = (self.c << self.ct) & 0xFFFFFFFF
        self.byte_out()
        if self.out[-1] != 0xFF:
            self.out.append(0xFF)
        self.out.append(0xAC)
        return bytes(self.out[1:])


def px(bm, x, y):
    return bm[y][x] if 0 <= y < len(bm) and 0 <= x < len(bm[0]) else 0


GENERIC0 = [('a', 3), (-1, -2), (0, -2), (1, -2), ('a', 2), ('a', 1), (-2, -1), (-1, -1),
            (0, -1), (1, -1), (2, -1), ('a', 0), (-4, 0), (-3, 0), (-2, 0), (-1, 0)]
GENERIC1 = [(-1, -2), (0, -2), (1, -2), (2, -2), (-2, -1), (-1, -1), (0, -1), (1, -1), (2, -1),
            ('a', 0), (-3, 0), (-2, 0), (-1, 0)]


def generic(bm, layout, at, mq=None):
    """Generic region data, no typical prediction."""
    mq = mq or MQ()
    for y in range(len(bm)):
        for x in range(len(bm[0])):
            ctx = 0
            for p in layout:
                if p[0] == 'a':
                    v = px(bm, x + at[2 * p[1]], y + at[2 * p[1] + 1])
                else:
                    v = px(bm, x + p[0], y + p[1])
                ctx = ctx << 1 | v
            mq.encode(('g', ctx), bm[y][x])
    return mq


def refine(bm, ref, dx, dy, tmpl, tpgron, at):
    """Refinement data: contexts least significant bit first as listed."""
    mq = MQ()
    if tmpl == 0:
        cur = [(-1, 0), (1, -1), (0, -1), ('a', 0)]
        rf = [(1, 1), (0, 1), (-1, 1), (1, 0), (0, 0), (-1, 0), (1, -1), (0, -1), ('a', 1)]
        ltp_ctx = 0x0100  # only reference pixel (0, 0) set
    else:
        cur = [(-1, 0), (1, -1), (0, -1), (-1, -1)]
        rf = [(1, 1), (0, 1), (1, 0), (0, 0), (-1, 0), (0, -1)]
        ltp_ctx = 0x0040  # only reference pixel (1, 0) set
    h, w = len(bm), len(bm[0])

    def uniform(x, y):
        vals = {px(ref, x - dx + i, y - dy + j) for i in (-1, 0, 1) for j in (-1, 0, 1)}
        return vals.pop() if len(vals) == 1 else None

    ltp = 0
    for y in range(h):
        if tpgron:
            typical = all(uniform(x, y) is None or uniform(x, y) == bm[y][x] for x in range(w))
            sltp = int(typical) ^ ltp
            mq.encode(('r', ltp_ctx), sltp)
            ltp ^= sltp
        for x in range(w):
            if ltp and uniform(x, y) is not None:
                continue
            ctx, bit = 0, 0
            for p in cur:
                q = (at[0], at[1]) if p[0] == 'a' else p
                ctx |= px(bm, x + q[0], y + q[1]) << bit
                bit += 1
            for p in rf:
                q = (at[2], at[3]) if p[0] == 'a' else p
                ctx |= px(ref, x - dx + q[0], y - dy + q[1]) << bit
                bit += 1
            mq.encode(('r', ctx), bm[y][x])
    return mq.finish()


def segment(number, kind, data, refs=(), page=1):
    return struct.pack(">IBB", number, kind, len(refs) << 5) + bytes(refs) + \
        bytes([page]) + struct.pack(">I", len(data)) + data


def page_info(w, h, flags=0):
    return segment(0, 48, struct.pack(">IIIIBH", w, h, 0, 0, flags, 0))


def region_info(w, h, x, y, op):
    return struct.pack(">IIIIB", w, h, x, y, op)


def end_of_page():
    return segment(99, 49, b"")


def image(w, h, seed):
    rnd = seed
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            rnd = (rnd * 1103515245 + 12345) & 0x7FFFFFFF
            row.append(int(((x * 3 + y * 5) % 11 < 4) != ((rnd >> 16) % 13 == 0)))
        rows.append(row)
    return rows


def changed(bm, seed):
    """bm with a few pixels flipped and a block blanked."""
    out = [row[:] for row in bm]
    rnd = seed
    for _ in range(25):
        rnd = (rnd * 1103515245 + 12345) & 0x7FFFFFFF
        y, x = (rnd >> 8) % len(bm), (rnd >> 16) % len(bm[0])
        out[y][x] ^= 1
    for y in range(2, 6):
        for x in range(3, 12):
            out[y][x] = 0
    return out


def refine_t0():
    w, h = 41, 23
    base = image(w, h, 5)
    target = changed(base, 9)
    at = [-2, -1, 1, 1]
    gen = generic(base, GENERIC0, [3, -1, -3, -1, 2, -2, -2, -2]).finish()
    d = page_info(w, h)
    d += segment(1, 38, region_info(w, h, 0, 0, 0) + b"\x00" +
                 bytes(v & 0xFF for v in [3, -1, -3, -1, 2, -2, -2, -2]) + gen)
    d += segment(2, 43, region_info(w, h, 0, 0, 4) + b"\x02" +
                 bytes(v & 0xFF for v in at) + refine(target, base, 0, 0, 0, True, at))
    return d + end_of_page()


def refine_t1():
    w, h = 30, 19
    base = image(w, h, 77)
    target = changed(base, 3)
    gen = generic(base, GENERIC1, [3, -1]).finish()
    d = page_info(w, h)
    d += segment(1, 38, region_info(w, h, 0, 0, 0) + b"\x02\x03\xff" + gen)
    d += segment(2, 42, region_info(w, h, 0, 0, 4) + b"\x03" +
                 refine(target, base, 0, 0, 1, True, None))
    return d + end_of_page()


def refine_intermediate():
    """An intermediate generic region refined onto the page away from its
    corner; jbig2dec does not decode intermediate regions, so the expected
    page is the refined bitmap itself."""
    w, h = 30, 19
    base = image(w, h, 77)
    target = changed(base, 3)
    gen = generic(base, GENERIC1, [3, -1]).finish()
    d = page_info(w + 6, h + 4)
    d += segment(1, 36, region_info(w, h, 0, 0, 0) + b"\x02\x03\xff" + gen)
    d += segment(2, 42, region_info(w, h, 5, 3, 0) + b"\x03" +
                 refine(target, base, 0, 0, 1, True, None), refs=[1])
    page = [[0] * (w + 6) for _ in range(h + 4)]
    for y in range(h):
        page[y + 3][5:5 + w] = target[y]
    return d + end_of_page(), page


def pbm(bm):
    w, h = len(bm[0]), len(bm)
    out = b"P4\n%d %d\n" % (w, h)
    for row in bm:
        bits = row + [0] * ((-w) % 8)
        out += bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))
    return out


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for i in range(n - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def align(self):
        while len(self.bits) % 8:
            self.bits.append(0)

    def data(self):
        self.align()
        return bytes(int("".join(map(str, self.bits[i:i + 8])), 2)
                     for i in range(0, len(self.bits), 8))


class Table:
    """A custom table: lines (prefix length, range length) from low, then
    the lower and upper range lines' and OOB's prefix lengths."""

    def __init__(self, low, lines, lower, upper, oob=None):
        self.low, self.lines, self.lower, self.upper, self.oob = low, lines, lower, upper, oob
        self.high = low + sum(1 << r for _, r in lines)
        all_lines = [(p, r, 'r') for p, r in lines] + [(lower, 32, 'lo'), (upper, 32, 'up')]
        if oob is not None:
            all_lines.append((oob, 0, 'oob'))
        self.codes = []
        code = 0
        for length in range(1, 33):
            code <<= 1
            for i, (p, r, k) in enumerate(all_lines):
                if p == length:
                    self.codes.append((i, code, length))
                    code += 1
        self.all = all_lines

    def code_of(self, index):
        for i, code, length in self.codes:
            if i == index:
                return code, length
        raise ValueError

    def put(self, bits, value):
        if value is None:
            code, length = self.code_of(len(self.all) - 1)
            bits.put(code, length)
            return
        low = self.low
        for i, (p, r) in enumerate(self.lines):
            if low <= value < low + (1 << r):
                code, length = self.code_of(i)
                bits.put(code, length)
                bits.put(value - low, r)
                return
            low += 1 << r
        if value < self.low:
            code, length = self.code_of(len(self.lines))
            bits.put(code, length)
            bits.put(self.low - 1 - value, 32)
        else:
            code, length = self.code_of(len(self.lines) + 1)
            bits.put(code, length)
            bits.put(value - self.high, 32)

    def segment(self, number):
        ps, rs = 4, 3
        b = Bits()
        for p, r in self.lines:
            b.put(p, ps)
            b.put(r, rs)
        b.put(self.lower, ps)
        b.put(self.upper, ps)
        if self.oob is not None:
            b.put(self.oob, ps)
        flags = (1 if self.oob is not None else 0) | (ps - 1) << 1 | (rs - 1) << 4
        return segment(number, 53, struct.pack(">Bii", flags, self.low, self.high) + b.data())


def text_huff():
    # Three glyph-like symbols in one height class of 7 rows.
    syms = [[[int(c) for c in row] for row in s] for s in (
        ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
        ["0110", "1001", "1001", "1111", "1001", "1001", "1001"],
        ["111110", "100000", "100000", "111100", "100000", "100000", "111110"])]
    # Custom tables: DH and DW (with OOB) for the dictionary, FS, DS (with
    # OOB) and DT for the text region.
    t_dh = Table(0, [(1, 3), (2, 4)], 3, 3)
    t_dw = Table(0, [(1, 3), (3, 4)], 4, 4, oob=2)
    t_fs = Table(-4, [(2, 3), (2, 4)], 2, 3)
    t_ds = Table(-2, [(2, 2), (2, 4)], 3, 3, oob=2)
    t_dt = Table(0, [(1, 4), (2, 6)], 3, 3)
    d = page_info(40, 30)
    d += t_dh.segment(1) + t_dw.segment(2) + t_fs.segment(3) + t_ds.segment(4) + \
        t_dt.segment(5)
    # The dictionary: SDHUFF, DH and DW from user tables, BMSIZE and
    # AGGINST from B.1; one height class, the collective bitmap stored
    # uncompressed (BMSIZE 0); all three exported (runs 0, 3 with B.1).
    b = Bits()
    t_dh.put(b, 7)
    prev = 0
    for s in syms:
        t_dw.put(b, len(s[0]) - prev)
        prev = len(s[0])
    t_dw.put(b, None)
    b.put(0b0, 1)  # B.1: 0..15 is 0 + 4 bits
    b.put(0, 4)    # BMSIZE 0
    b.align()
    total = sum(len(s[0]) for s in syms)
    for y in range(7):
        row = []
        for s in syms:
            row += s[y]
        b.put(int("".join(map(str, row)), 2) << ((-total) % 8), total + (-total) % 8)
    for run in (0, 3):
        b.put(0, 1)
        b.put(run, 4)
    flags = 1 | 3 << 2 | 3 << 4
    d += segment(6, 0, struct.pack(">HII", flags, 3, 3) + b.data(), refs=[1, 2])
    # The text region: transposed, reference corner bottom right, 2 strips,
    # symbol IDs by their own Huffman code (lengths 1, 2, 2).
    inst = [(0, 3, 2, 0), (1, 0, 0, 1), (2, 1, 1, 0), (0, 2, 5, 1)]  # (sym, dt-group, ds, t)
    b = Bits()
    # Run codes: lengths of codes 0..34; codes 1 and 2 are used (lengths
    # 1 and 2), given prefixes of 2 bits; the rest unused (0).
    runlens = [0] * 35
    runlens[1] = 1
    runlens[2] = 2
    runlens[3] = 2
    for n in runlens:
        b.put(n, 4)
    # Run code prefixes: 1 -> 0, 2 -> 10, 3 -> 11. Symbol code lengths 1, 2, 2.
    b.put(0b0, 1)
    b.put(0b10, 2)
    b.put(0b10, 2)
    b.align()
    sym_code = {0: (0b0, 1), 1: (0b10, 2), 2: (0b11, 2)}
    t_dt.put(b, 0)  # initial STRIPT
    # Strip 1 (T = 2): symbols 0 and 2; strip 2 (T = 10): symbols 1 and 0.
    strips = [(1, [(0, 2, 0), (2, 3, 1)]), (4, [(1, 0, 0), (0, 1, 1)])]
    for dt, items in strips:
        t_dt.put(b, dt)
        first = True
        for sym, step, t in items:
            if first:
                t_fs.put(b, step)
                first = False
            else:
                t_ds.put(b, step)
            b.put(t, 1)  # CURT, one bit for two strips
            code, length = sym_code[sym]
            b.put(code, length)
        t_ds.put(b, None)
    flags = 1 | 1 << 2 | 2 << 4 | 1 << 6
    hflags = 3 | 3 << 2 | 3 << 4
    d += segment(7, 6, region_info(40, 30, 3, 2, 0) + struct.pack(">HHI", flags, hflags, 4) +
                 b.data(), refs=[6, 3, 4, 5])
    del inst
    return d + end_of_page()


def main():
    outputs = {"refine-t0": refine_t0(), "refine-t1": refine_t1(), "text-huff": text_huff()}
    with tempfile.TemporaryDirectory() as tmp:
        for name, data in outputs.items():
            with open(os.path.join(HERE, name + ".jb2"), "wb") as f:
                f.write(data)
            subprocess.run(["jbig2dec", "-q", "-e", "-t", "pbm", "-o",
                            os.path.join(HERE, name + ".pbm"), os.path.join(HERE, name + ".jb2")],
                           check=True)
        del tmp
    data, page = refine_intermediate()
    with open(os.path.join(HERE, "refine-ref.jb2"), "wb") as f:
        f.write(data)
    with open(os.path.join(HERE, "refine-ref.pbm"), "wb") as f:
        f.write(pbm(page))


if __name__ == "__main__":
    main()
