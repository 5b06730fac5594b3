#!/usr/bin/python3
# Makes the small JPEG fixtures of DCTStreamTest with PIL and, beside each
# NAME.jpg, NAME.raw: the samples that the decoder must deliver, computed
# here from the JPEG data with its own baseline decoder that follows the
# decoder's integer arithmetic step by step (12-bit inverse DCT, replication,
# 16.16 colour conversion). Run with /usr/bin/python3 from this directory.
import io
import random

from PIL import Image

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
          12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
          35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
          58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]


def picture(mode, w, h, seed):
    rnd = random.Random(seed)
    n = len(mode)
    data = bytearray()
    for y in range(h):
        for x in range(w):
            for c in range(n):
                v = (x * (4 + c) + y * (6 - c) + 50 * c) % 256
                if (x // 5 + y // 3 + c) % 3 == 0:
                    v = 255 - v
                v = min(255, max(0, v + rnd.randint(-10, 10)))
                data.append(v)
    return Image.frombytes(mode, (w, h), bytes(data))


class Bits:
    """Entropy-coded data, one bit at a time, 0xFF 0x00 unstuffed."""

    def __init__(self, data, pos):
        self.data, self.pos, self.byte, self.left = data, pos, 0, 0

    def bit(self):
        if self.left == 0:
            c = self.data[self.pos]
            self.pos += 1
            if c == 0xFF:
                assert self.data[self.pos] == 0, "marker inside data"
                self.pos += 1
            self.byte, self.left = c, 8
        self.left -= 1
        return (self.byte >> self.left) & 1

    def bits(self, n):
        v = 0
        for _ in range(n):
            v = v * 2 + self.bit()
        return v

    def marker(self):
        self.left = 0
        assert self.data[self.pos] == 0xFF
        m = self.data[self.pos + 1]
        self.pos += 2
        return m


def huff_decode(bits, table):
    code = 0
    for length in range(1, 17):
        code = code * 2 + bits.bit()
        if (length, code) in table:
            return table[(length, code)]
    raise ValueError("bad code")


def extend(v, n):
    return v - (1 << n) + 1 if n and v < (1 << (n - 1)) else v


def idct_1d(i, P, R, S):
    a0 = (5793 * i[0] + R) >> P
    a4 = (5793 * i[4] + R) >> P
    a7 = (2896 * (i[1] - i[7]) + R) >> P
    a1 = (2896 * (i[1] + i[7]) + R) >> P
    a3, a5, a2, a6 = S * i[3], S * i[5], i[2], i[6]
    b0 = (a0 + a4 + 1) >> 1
    b4 = (a0 - a4 + 1) >> 1
    b2 = (3784 * a2 + 1567 * a6 + R) >> P
    b6 = (1567 * a2 - 3784 * a6 + R) >> P
    b7 = (a7 + a5 + 1) >> 1
    b5 = (a7 - a5 + 1) >> 1
    b1 = (a1 + a3 + 1) >> 1
    b3 = (a1 - a3 + 1) >> 1
    c0 = (b0 + b2 + 1) >> 1
    c3 = (b0 - b2 + 1) >> 1
    c1 = (b4 + b6 + 1) >> 1
    c2 = (b4 - b6 + 1) >> 1
    c7 = (3406 * b1 + 2276 * b7 + 2048) >> 12
    c4 = (3406 * b7 - 2276 * b1 + 2048) >> 12
    c6 = (4017 * b5 + 799 * b3 + 2048) >> 12
    c5 = (4017 * b3 - 799 * b5 + 2048) >> 12
    return [c0 + c7, c1 + c6, c2 + c5, c3 + c4, c3 - c4, c2 - c5, c1 - c6, c0 - c7]


def clip(v):
    return 0 if v < 0 else 255 if v > 255 else v


def idct_block(coef):
    rows = [idct_1d(coef[8 * r:8 * r + 8], 8, 128, 16) for r in range(8)]
    out = [[0] * 8 for _ in range(8)]
    for k in range(8):
        col = idct_1d([rows[r][k] for r in range(8)], 12, 2048, 1)
        for r in range(8):
            out[r][k] = clip(((col[r] + 8) >> 4) + 128)
    return out


def decode(jpeg):
    pos = 2
    quant, dc_tabs, ac_tabs = {}, {}, {}
    comps, restart, adobe, transform = [], 0, False, 0
    while True:
        assert jpeg[pos] == 0xFF
        m = jpeg[pos + 1]
        length = (jpeg[pos + 2] << 8) | jpeg[pos + 3]
        body = jpeg[pos + 4:pos + 2 + length]
        pos += 2 + length
        if m == 0xDB:
            for t in range(0, len(body), 65):
                q = [0] * 64
                for i in range(64):
                    q[ZIGZAG[i]] = body[t + 1 + i]
                quant[body[t]] = q
        elif m == 0xC4:
            t = 0
            while t < len(body):
                cls, counts = body[t], body[t + 1:t + 17]
                syms = body[t + 17:t + 17 + sum(counts)]
                table, code, k = {}, 0, 0
                for length_ in range(1, 17):
                    for _ in range(counts[length_ - 1]):
                        table[(length_, code)] = syms[k]
                        code += 1
                        k += 1
                    code *= 2
                (ac_tabs if cls & 0x10 else dc_tabs)[cls & 15] = table
                t += 17 + len(syms)
        elif m == 0xC0:
            height = (body[1] << 8) | body[2]
            width = (body[3] << 8) | body[4]
            for c in range(body[5]):
                cid, s, tq = body[6 + 3 * c:9 + 3 * c]
                comps.append({"id": cid, "h": s >> 4, "v": s & 15, "tq": tq})
        elif m == 0xDD:
            restart = (body[0] << 8) | body[1]
        elif m == 0xEE:
            adobe, transform = True, body[11]
        elif m == 0xDA:
            for c in range(body[0]):
                cid, t = body[1 + 2 * c:3 + 2 * c]
                for comp in comps:
                    if comp["id"] == cid:
                        comp["dc"], comp["ac"] = t >> 4, t & 15
            break
    if not adobe and [c["id"] for c in comps] == [1, 2, 3]:
        transform = 1
    hmax = max(c["h"] for c in comps)
    vmax = max(c["v"] for c in comps)
    mw, mh = 8 * hmax, 8 * vmax  # every fixture has smallest factors 1
    mcus_x = (width + mw - 1) // mw
    mcus_y = (height + mh - 1) // mh
    planes = [[[0] * (mcus_x * mw) for _ in range(mcus_y * mh)] for _ in comps]
    bits = Bits(jpeg, pos)
    pred = [0] * len(comps)
    left = restart
    marker = 0xD0
    for my in range(mcus_y):
        for mx in range(mcus_x):
            if restart and left == 0:
                assert bits.marker() == marker
                marker = 0xD0 + (marker - 0xD0 + 1) % 8
                pred = [0] * len(comps)
                left = restart
            left -= 1
            for ci, c in enumerate(comps):
                hr, vr = hmax // c["h"], vmax // c["v"]
                for by in range(c["v"]):
                    for bx in range(c["h"]):
                        q = quant[c["tq"]]
                        coef = [0] * 64
                        s = huff_decode(bits, dc_tabs[c["dc"]])
                        pred[ci] += extend(bits.bits(s), s)
                        coef[0] = pred[ci] * q[0]
                        i = 1
                        while i <= 63:
                            run = 0
                            sym = huff_decode(bits, ac_tabs[c["ac"]])
                            while sym == 0xF0 and run <= 47:
                                run += 16
                                sym = huff_decode(bits, ac_tabs[c["ac"]])
                            if sym == 0:
                                break
                            run += sym >> 4
                            n = sym & 15
                            amp = extend(bits.bits(n), n)
                            i += run
                            coef[ZIGZAG[i]] = amp * q[ZIGZAG[i]]
                            i += 1
                        block = idct_block(coef)
                        for r in range(8 * vr):
                            for k in range(8 * hr):
                                planes[ci][my * mh + by * 8 * vr + r][
                                    mx * mw + bx * 8 * hr + k] = block[r // vr][k // hr]
    out = bytearray()
    for y in range(height):
        for x in range(width):
            px = [p[y][x] for p in planes]
            if transform and len(px) in (3, 4):
                yv, cb, cr = px[0] << 16, px[1] - 128, px[2] - 128

                def descale(v):
                    return clip((v + 32768) >> 16)
                rgb = [descale(yv + 91881 * cr),
                       descale(yv - 22553 * cb - 46802 * cr),
                       descale(yv + 116130 * cb)]
                if len(px) == 4:
                    rgb = [255 - v for v in rgb]
                px[:3] = rgb
            out.extend(px)
    return bytes(out)


FIXTURES = [
    # name, mode, size, save options
    ("pil-ycbcr420-q75", "RGB", (24, 20), {"quality": 75, "subsampling": 2}),
    ("pil-ycbcr422-q90", "RGB", (19, 10), {"quality": 90, "subsampling": 1}),
    ("pil-ycbcr444-q40", "RGB", (16, 9), {"quality": 40, "subsampling": 0}),
    ("pil-grey-q85", "L", (13, 11), {"quality": 85}),
    ("pil-cmyk-q80", "CMYK", (12, 10), {"quality": 80}),
]

if __name__ == "__main__":
    for name, mode, (w, h), opts in FIXTURES:
        buf = io.BytesIO()
        picture(mode, w, h, len(name)).save(buf, "JPEG", **opts)
        jpeg = buf.getvalue()
        with open(name + ".jpg", "wb") as f:
            f.write(jpeg)
        with open(name + ".raw", "wb") as f:
            f.write(decode(jpeg))
