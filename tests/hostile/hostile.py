#!/usr/bin/python3
"""The hostile corpus: documents made to cost time, memory, messages or output
out of proportion to their size, generated here (nothing large is stored),
and run by both tools under limits.

    /usr/bin/python3 tests/hostile/hostile.py SCRIVLET PICTORN [--quick] [--jobs] [--only NAME]

Each document is run by scrivlet (text to /dev/null) and by pictorn (images
into a temporary directory). Every run must exit with status 0 (2 for a
document that cannot be read at all) and no signal,
keep its peak memory at or under 1 GiB, finish within 10 s (60 s for the
linear work of the gigabyte bombs), write at most 1 MiB of messages and at
most 64 MiB of image and temporary files (TMPDIR is an empty folder of its
own, which must be empty again at the end) beyond the sizes that the
images declare.
--quick makes the bombs 16 times smaller (for CI).
--jobs also runs scrivlet with the configuration file's "jobs 1", "jobs 2"
and "jobs 4" (writing the text into a file), with and without -raw, and
checks that the text file, the messages and the exit status are the same
byte for byte.
Prints one table row per document and tool; the exit status is 1 when any
limit is broken. Needs only Python's standard library."""

import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib

MiB = 1 << 20
GiB = 1 << 30


class Pdf:
    """A PDF 1.3 file from numbered objects, with a correct table."""

    def __init__(self):
        self.objs = {}

    @classmethod
    def one_page_tree(cls, page):
        """Catalog 1 over pages 2 holding the one page 3 (page: its dictionary text)."""
        p = cls()
        p.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
        p.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        p.add(3, page)
        return p

    def add(self, num, body):
        self.objs[num] = body if isinstance(body, bytes) else body.encode("latin-1")

    def stream(self, num, entries, data):
        if isinstance(entries, str):
            entries = entries.encode("latin-1")
        self.objs[num] = (b"<< " + entries + b" /Length " + str(len(data)).encode() +
                          b" >>\nstream\n" + data + b"\nendstream")

    def build(self, root=1):
        out = bytearray(b"%PDF-1.3\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for num in sorted(self.objs):
            offsets[num] = len(out)
            out += b"%d 0 obj\n" % num + self.objs[num] + b"\nendobj\n"
        size = max(self.objs) + 1
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % size
        for num in range(1, size):
            if num in offsets:
                out += b"%010d 00000 n \n" % offsets[num]
            else:
                out += b"0000000000 65535 f \n"
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, root, xref)
        return bytes(out)


def one_page(content, resources="<< /Font << /F1 5 0 R >> >>", content_entries="", extra=None):
    """Catalog 1, pages 2, page 3 with content stream 4, Helvetica as 5."""
    p = Pdf.one_page_tree("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s "
                          "/Contents 4 0 R >>" % resources)
    p.stream(4, content_entries, content)
    p.add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    for num, body in (extra or {}).items():
        if isinstance(body, tuple):
            p.stream(num, body[0], body[1])
        else:
            p.add(num, body)
    return p.build()


def deflate_repeat(chunk, total):
    """zlib data of chunk repeated up to total bytes, made without holding it."""
    c = zlib.compressobj(9)
    out = bytearray()
    block = chunk * max(1, (1 << 20) // len(chunk))
    done = 0
    while done < total:
        piece = block[:min(len(block), total - done)]
        out += c.compress(piece)
        done += len(piece)
    out += c.flush()
    return bytes(out)


def flate_bomb(chunk, total):
    """Deflate twice: /Filter [/FlateDecode /FlateDecode]."""
    return zlib.compress(deflate_repeat(chunk, total), 9)


def pack_codes(codes):
    """PDF LZW codes (code, width), most significant bit first; zero padding."""
    out = bytearray()
    acc = 0
    bits = 0
    for code, width in codes:
        acc = (acc << width) | code
        bits += width
        while bits >= 8:
            bits -= 8
            out.append((acc >> bits) & 0xff)
        acc &= (1 << bits) - 1
    if bits:
        out.append((acc << (8 - bits)) & 0xff)
    return bytes(out)


def lzw_max_expansion(total, byte=0x20):
    """LZW (EarlyChange 1) of at least total copies of byte, each code one
    byte longer than the last: about 1,300 bytes of output per byte."""
    codes = []
    done = 0
    width = 9
    while done < total:
        codes.append((256, width))
        width = 9
        codes.append((byte, 9))
        done += 1
        length = 1
        nxt = 258
        while nxt < 4094 and done < total:
            codes.append((nxt, width))
            length += 1
            done += length
            nxt += 1
            if nxt + 1 == 512:
                width = 10
            elif nxt + 1 == 1024:
                width = 11
            elif nxt + 1 == 2048:
                width = 12
    codes.append((257, width))
    return pack_codes(codes)


def shared_offset_objstm(n, rebuild):
    """Object 5 and n - 1 more copies of it at one offset of object stream
    10, behind a cross-reference table (or a startxref that points nowhere)."""
    header = b"5 0 " * n
    data = zlib.compress(header + b"(x)", 9)
    out = bytearray(b"%PDF-1.5\n")
    off = {}
    off[1] = len(out)
    out += b"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    off[2] = len(out)
    out += (b"2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n")
    off[3] = len(out)
    out += (b"3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
            b"/Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n")
    off[4] = len(out)
    out += b"4 0 obj\n<< /Length 24 >>\nstream\nBT /F1 12 Tf (x) Tj ET \nendstream\nendobj\n"
    off[10] = len(out)
    out += (b"10 0 obj\n<< /Type /ObjStm /N %d /First %d /Filter /FlateDecode /Length %d >>\nstream\n"
            % (n, len(header), len(data)) + data + b"\nendstream\nendobj\n")
    entries = bytearray()
    for num in range(12):
        if num == 5:
            entries += bytes([2, 0, 0, 0, 10, 0, 0])
        elif num in off:
            entries += bytes([1]) + off[num].to_bytes(4, "big") + b"\0\0"
        else:
            entries += bytes(7)
    xref = len(out)
    out += (b"11 0 obj\n<< /Type /XRef /Size 12 /W [1 4 2] /Root 1 0 R /Length %d >>\nstream\n"
            % len(entries) + bytes(entries) + b"\nendstream\nendobj\n")
    out += b"startxref\n%d\n%%%%EOF\n" % (3 if rebuild else xref)
    return bytes(out)


# A baseline JPEG of 8 x 8 grey pixels (made once with Pillow); the frame's
# height and width are at offsets 163 and 165.
tiny_jpeg = bytes.fromhex(
    "ffd8ffe000104a46494600010100000100010000ffdb004300100b0c0e0c0a100e0d0e1211101318281a1816"
    "16183123251d283a333d3c3933383740485c4e404457453738506d51575f626768673e4d71797064785c6567"
    "63ffc0000b080008000801011100ffc4001f0000010501010101010100000000000000000102030405060708"
    "090a0bffc400b5100002010303020403050504040000017d01020300041105122131410613516107227114"
    "328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738393a434445464748"
    "494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798999aa2"
    "a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9"
    "eaf1f2f3f4f5f6f7f8f9faffda0008010100003f002bffd9")


def jpeg_of_size(width, height):
    sof = tiny_jpeg.index(b"\xff\xc0")
    return (tiny_jpeg[:sof + 5] + height.to_bytes(2, "big") + width.to_bytes(2, "big") +
            tiny_jpeg[sof + 9:])


def cycling_tounicode(entries):
    """A ToUnicode CMap of entries one-byte-apart codes (three bytes each) with
    the values C, B, A, C, B, A, ...: no two neighbours make a range."""
    body = b" ".join([b"<0043>", b"<0042>", b"<0041>"] * (entries // 3 + 1))
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            b"1 begincodespacerange <000000> <FFFFFF> endcodespacerange\n"
            b"1 beginbfrange <000000> <%06X> [" % (entries - 1) + body +
            b"] endbfrange\nendcmap CMapName currentdict /CMap defineresource pop end end\n")
    return zlib.compress(cmap, 9)


def tounicode_document(pages, fonts_per_page, entries):
    """Pages of fonts, each font a Type0 font with its own ToUnicode stream
    (all of the same data)."""
    p = Pdf()
    p.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    cmap = cycling_tounicode(entries)
    kids = []
    num = 10
    for page in range(pages):
        page_num, content_num = num, num + 1
        num += 2
        fonts = []
        shows = bytearray(b"BT ")
        for f in range(fonts_per_page):
            p.add(num, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H "
                       "/DescendantFonts [%d 0 R] /ToUnicode %d 0 R >>" % (num + 1, num + 2))
            p.add(num + 1, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo "
                           "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>")
            p.stream(num + 2, "/Filter /FlateDecode", cmap)
            fonts.append("/F%d %d 0 R" % (f, num))
            shows += b"/F%d 12 Tf 72 %d Td <00010002> Tj " % (f, 700 - f % 600)
            num += 3
        shows += b"ET"
        p.add(page_num, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                        "/Resources << /Font << %s >> >> >>" % (content_num, " ".join(fonts)))
        p.stream(content_num, "", bytes(shows))
        kids.append("%d 0 R" % page_num)
    p.add(2, "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), pages))
    return p.build()


# ---- the documents ----

def fixed(data):
    """A case whose (small) document is made at once."""
    return lambda: data


def make_cases(scale):
    g = GiB // scale
    cases = []

    def case(name, data, slow=False, declared=0):
        cases.append((name, data, slow, declared))

    two = "/Filter [/FlateDecode /FlateDecode]"
    case("content-bomb-spaces", lambda: one_page(flate_bomb(b" ", g), content_entries=two), True)
    case("content-bomb-operators", lambda: one_page(flate_bomb(b"q Q 0 0 m 1 1 l S ", g), content_entries=two), True)
    case("content-bomb-text", lambda: one_page(flate_bomb(b"BT /F1 12 Tf 72 700 Td (Hello world) Tj ET\n", g // 4), content_entries=two), True)
    case("one-huge-string", lambda: one_page(zlib.compress(b"BT /F1 12 Tf 72 700 Td (" + b"a" * (256 * MiB // scale) + b") Tj ET", 9),
                  content_entries="/Filter /FlateDecode"), True)
    case("one-huge-hex-string", lambda: one_page(zlib.compress(b"<" + b"41" * (128 * MiB // scale) + b"> pop", 9),
                  content_entries="/Filter /FlateDecode"), True)
    case("huge-name", lambda: one_page(zlib.compress(b"/" + b"n" * (64 * MiB // scale) + b" Do", 9),
                               content_entries="/Filter /FlateDecode"))
    case("huge-array", lambda: one_page(zlib.compress(zlib.compress(b"[" + b"0 " * (64 * MiB // scale) + b"] TJ", 9), 9),
                                content_entries=two), True)
    case("nested-arrays", lambda: one_page(b"[" * 200000 + b"]" * 200000 + b" pop"))
    case("nested-dicts", lambda: one_page(b"<< /a " * 100000 + b">> " * 100000))
    case("nested-q", lambda: one_page(zlib.compress(b"q " * (4 * MiB), 9), content_entries="/Filter /FlateDecode"))
    case("nested-bt", lambda: one_page(zlib.compress(b"BT " * (4 * MiB), 9), content_entries="/Filter /FlateDecode"))

    # Reference loops and chains.
    p = Pdf.one_page_tree("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources 6 0 R >>")
    p.add(4, "5 0 R")
    p.add(5, "4 0 R")
    p.add(6, "7 0 R")
    p.add(7, "6 0 R")
    case("reference-loop", fixed(p.build()))

    # Lengths that refer to objects whose own Lengths fan out.
    p = Pdf.one_page_tree("<< /Type /Page /Parent 2 0 R /Contents [10 0 R 10 0 R 10 0 R 10 0 R] >>")
    for i in range(10, 40):
        refs = " ".join("%d 0 R" % (i + 1 + k) for k in range(12) if i + 1 + k < 40)
        p.add(i, ("<< /Length %d 0 R /X [%s] >>\nstream\nq Q\nendstream" % (i + 1, refs)).encode())
    p.add(40, "5")
    case("length-fan-out", fixed(p.build()))

    # A chain of 100,000 indirect objects, each naming the next.
    p = Pdf.one_page_tree("<< /Type /Page /Parent 2 0 R /Resources 10 0 R /Contents 4 0 R >>")
    p.stream(4, "", b"/Im Do")
    for i in range(10, 100010):
        p.add(i, "%d 0 R" % (i + 1))
    p.add(100010, "<< >>")
    case("reference-chain", fixed(p.build()))

    # Absurd counts and sizes.
    p = Pdf()
    p.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    p.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>")
    p.add(3, "<< /Type /Page /Parent 2 0 R >>")
    case("absurd-page-count", fixed(p.build()))
    case("absurd-widths", lambda: one_page(b"BT /F1 12 Tf (abc) Tj ET", extra={
        5: "<< /Type /Font /Subtype /Type1 /BaseFont /X /FirstChar -2147483647 /LastChar 2147483647 "
           "/Widths [1 2 3] >>"}))
    case("absurd-cid-widths", lambda: one_page(b"BT /F1 12 Tf <0001000200030004> Tj ET", extra={
        5: "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [6 0 R] >>",
        6: "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) "
           "/Ordering (Japan1) /Supplement 2 >> /W [0 2147483647 500 1 [1 2 3] -5 2000000000 9] "
           "/W2 [0 2147483647 1 2 3] >>"}))
    case("absurd-image", lambda: one_page(b"q 100 0 0 100 0 0 cm /Im Do Q", resources="<< /XObject << /Im 6 0 R >> >>",
                                  extra={6: ("/Type /XObject /Subtype /Image /Width 2147483647 /Height 2147483647 "
                                             "/BitsPerComponent 8 /ColorSpace /DeviceRGB", b"abc")}))
    case("absurd-inline-image", lambda: one_page(b"BI /W 2147483647 /H 2147483647 /BPC 16 /CS /RGB ID abc EI"))
    case("absurd-fax", lambda: one_page(b"/Im Do", resources="<< /XObject << /Im 6 0 R >> >>", extra={
        6: ("/Type /XObject /Subtype /Image /Width 2147483647 /Height 2147483647 /ImageMask true "
            "/BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 2147483647 "
            "/Rows 2147483647 >>", b"\x00" * 64)}))
    case("absurd-predictor", lambda: one_page(b"/Im Do", resources="<< /XObject << /Im 6 0 R >> >>", extra={
        6: ("/Type /XObject /Subtype /Image /Width 100 /Height 100 /BitsPerComponent 8 /ColorSpace /DeviceGray "
            "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 2147483647 /Colors 2147483647 >>",
            zlib.compress(b"\x00" * 1000))}))
    case("padded-image", lambda: one_page(b"/Im Do", resources="<< /XObject << /Im 6 0 R >> >>", extra={
        6: ("/Type /XObject /Subtype /Image /Width 4000 /Height 4000 /BitsPerComponent 8 "
            "/ColorSpace /DeviceRGB", b"")}))

    # Page-tree amplification: one page listed 100,000 times, and a tree of
    # shared subtrees that doubles at every level.
    p = Pdf()
    p.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    p.add(2, "<< /Type /Pages /Kids [%s] /Count 100000 >>" % " ".join(["3 0 R"] * 100000))
    p.add(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>")
    p.stream(4, "/Filter /FlateDecode", zlib.compress(b"BT /F1 12 Tf 72 700 Td (x) Tj ET\n" * 20000, 9))
    p.add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    case("page-listed-many-times", fixed(p.build()))
    p = Pdf()
    p.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    for level in range(40):
        p.add(2 + level, "<< /Type /Pages /Kids [%d 0 R %d 0 R] /Count 65536 >>" % (3 + level, 3 + level))
    p.add(42, "<< /Type /Page /Contents 43 0 R >>")
    p.stream(43, "", b"0 0 m 1 1 l S")
    case("page-tree-doubling", fixed(p.build()))

    # Forms drawing forms: fan-out and self-recursion.
    p = Pdf.one_page_tree("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources 5 0 R >>")
    p.stream(4, "", b"/X0 Do")
    p.add(5, "<< /XObject << %s >> /Font << /F1 30 0 R >> >>" % " ".join("/X%d %d 0 R" % (i, 10 + i) for i in range(16)))
    for i in range(16):
        body = b" ".join(b"/X%d Do" % min(i + 1, 15) for _ in range(8)) + b" BT /F1 9 Tf (f) Tj ET"
        p.stream(10 + i, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources 5 0 R", body)
    p.add(30, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    case("form-fan-out", fixed(p.build()))

    # Many fonts in one resource dictionary, and a form using them drawn often.
    nfonts = 100000 // (scale if scale > 1 else 1) * (1 if scale > 1 else 1)
    fonts = " ".join("/F%d 9 0 R" % i for i in range(nfonts))
    p = Pdf.one_page_tree("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << %s >> >> >>" % fonts)
    p.stream(4, "", b"BT /F99 12 Tf (x) Tj ET")
    p.add(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    case("many-fonts", fixed(p.build()))
    p = Pdf.one_page_tree("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << /Fm 5 0 R >> >> >>")
    p.stream(4, "", b"/Fm Do " * 1000)
    p.stream(5, "/Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 1 1] /Resources << /Font << %s >> >>"
             % " ".join("/F%d 9 0 R" % i for i in range(2000)), b"BT /F7 1 Tf (y) Tj ET")
    p.add(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    case("form-with-many-fonts", fixed(p.build()))

    # Message floods: a string shown without a font, millions of times.
    case("message-flood", lambda: one_page(zlib.compress(b"(x) Tj " * (2 * MiB), 9),
                                   content_entries="/Filter /FlateDecode"))
    case("unknown-operators", lambda: one_page(zlib.compress(b"foo " * (2 * MiB), 9),
                                       content_entries="/Filter /FlateDecode"))
    # The same fault on each of 5,000 pages (one shared content stream).
    p = Pdf()
    npages = 5000
    p.add(1, "<< /Type /Catalog /Pages 2 0 R >>")
    p.add(2, "<< /Type /Pages /Kids [%s] /Count %d >>"
          % (" ".join("%d 0 R" % (10 + i) for i in range(npages)), npages))
    p.stream(3, "", b"(x) Tj " * 200)
    for i in range(npages):
        p.add(10 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>")
    case("same-fault-on-every-page", fixed(p.build()))

    # A font program of gigabytes after Flate.
    case("font-program-bomb", lambda: one_page(b"BT /F1 12 Tf (x) Tj ET", extra={
        5: "<< /Type /Font /Subtype /Type1 /BaseFont /Emb /FontDescriptor 6 0 R >>",
        6: "<< /Type /FontDescriptor /FontName /Emb /FontFile 7 0 R >>",
        7: ("/Filter [/FlateDecode /FlateDecode] /Length1 10", flate_bomb(b"%!PS-AdobeFont-1.0 ", g))}), True)

    # Garbage: random bytes, and random PDF tokens.
    import random
    rnd = random.Random(7)
    case("random-bytes", lambda: b"%PDF-1.3\n" + bytes(rnd.getrandbits(8) for _ in range(4 * MiB // scale)))
    toks = [b"obj", b"endobj", b"<<", b">>", b"[", b"]", b"/Type", b"/Page", b"1 0 R", b"stream",
            b"endstream", b"(x)", b"<41>", b"12", b"trailer", b"xref", b"/Kids", b"/Count"]
    case("random-tokens", lambda: b"%PDF-1.3\n" + b" ".join(rnd.choice(toks) for _ in range(1 * MiB // scale)))

    # Text pages that stress the layout: 200,000 runs, each placed on its own.
    runs = bytearray(b"BT /F1 1 Tf ")
    for i in range(200000 // scale):
        runs += b"1 0 0 1 %d %d Tm (w%d) Tj " % ((i * 37) % 600, (i * 91) % 780, i % 100)
    runs += b"ET"
    case("runs-scattered", lambda: one_page(zlib.compress(bytes(runs), 9), content_entries="/Filter /FlateDecode"))

    # Object streams whose objects all share one offset, read through the
    # table and by the rebuild scan.
    case("objstm-shared-offset", lambda: shared_offset_objstm(1000000 // scale, False))
    case("objstm-shared-offset-rebuild", lambda: shared_offset_objstm(1000000 // scale, True))

    # LZW: a megabyte of codes behind a 1 x 1 image, LZW under Flate as a
    # gigabyte of content, a hundred content streams, a million inline
    # images, and an EarlyChange near the top of int.
    img = "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray"
    case("lzw-image-megabyte", lambda: one_page(b"/Im Do", resources="<< /XObject << /Im 6 0 R >> >>", extra={
        6: (img + " /Filter /LZWDecode", lzw_max_expansion(1400 * MiB // scale))}))
    case("lzw-under-flate-content", lambda: one_page(zlib.compress(lzw_max_expansion(g), 9),
                                                   content_entries="/Filter [/FlateDecode /LZWDecode]"), True)
    def hundred_streams():
        p = Pdf.one_page_tree("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [%s] >>"
                              % " ".join(["4 0 R"] * 100))
        p.stream(4, "/Filter [/FlateDecode /LZWDecode]", zlib.compress(lzw_max_expansion(g // 100), 9))
        return p.build()
    case("lzw-hundred-content-streams", hundred_streams, True)
    one_byte_lzw = pack_codes([(256, 9), (65, 9), (257, 9)])
    # pictorn writes each of the million images to a file of its own: the
    # linear work of a million file creations.
    case("lzw-million-inline-images", lambda: one_page(zlib.compress(
        (b"BI /W 1 /H 1 /BPC 8 /CS /G /F /LZW ID " + one_byte_lzw + b" EI\n") * (1000000 // scale), 9),
        content_entries="/Filter /FlateDecode"), True)
    case("lzw-early-change-overflow", lambda: one_page(b"/Im Do", resources="<< /XObject << /Im 6 0 R >> >>", extra={
        6: (img + " /Filter /LZWDecode /DecodeParms << /EarlyChange 2147483390 >>", one_byte_lzw)}))

    # Inline images skipped by the text tool: fax and DCT data of a few
    # bytes that declare 65535 x 65535 pixels.
    case("inline-fax-huge", lambda: one_page(
        b"BI /W 65535 /H 65535 /IM true /BPC 1 /F /CCF /DP << /K -1 /Columns 65535 /Rows 65535 >> ID " +
        b"\xff" * 1600 + b" EI BT /F1 12 Tf (after) Tj ET"), declared=65535 * 65535 // 8)
    case("inline-flate-bomb", lambda: one_page(
        b"BI /W 65535 /H 65535 /BPC 8 /CS /RGB /F [/Fl /Fl] ID " + flate_bomb(b"\0", 8 * g) + b"\nEI BT /F1 12 Tf (after) Tj ET"))
    case("inline-dct-huge", lambda: one_page(
        b"".join(b"BI /W 65535 /H 65535 /BPC 8 /CS /G /F /DCT ID " + jpeg_of_size(65535, 65535) + b" EI\n"
                 for _ in range(8)) + b"BT /F1 12 Tf (after) Tj ET"))

    # ToUnicode maps of a million entries that no range can hold: one font
    # on each of 200 pages, and 200 fonts on one page.
    case("tounicode-many-pages", lambda: tounicode_document(200 // scale, 1, 1 << 20), True)
    case("tounicode-many-fonts", lambda: tounicode_document(1, 200 // scale, 1 << 20), True)
    return cases


def peak_rss(pid):
    """The child's own high-water mark of resident memory (VmHWM), in bytes."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def run(cmd, timeout, tmpdir):
    """Runs cmd with TMPDIR on the empty folder tmpdir; returns (status,
    signal, seconds, peak RSS bytes, stderr bytes, timed out, peak bytes in
    tmpdir).

    The peaks are read while the child runs (ru_maxrss would count the
    memory of this process, from which the child is forked)."""
    errf = tempfile.TemporaryFile()
    start = time.monotonic()
    env = dict(os.environ, TMPDIR=tmpdir)
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=errf, start_new_session=True, env=env)
    timed_out = False
    deadline = start + timeout
    rss = 0
    tmp = 0
    polls = 0
    while True:
        rss = max(rss, peak_rss(proc.pid))
        polls += 1
        if polls % 4 == 0:
            tmp = max(tmp, dir_size(tmpdir))
        pid, status, _ = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() > deadline:
            timed_out = True
            os.killpg(proc.pid, signal.SIGKILL)
            pid, status, _ = os.wait4(proc.pid, 0)
            break
        time.sleep(0.005)
    secs = time.monotonic() - start
    errf.seek(0, os.SEEK_END)
    errlen = errf.tell()
    errf.close()
    sig = os.WTERMSIG(status) if os.WIFSIGNALED(status) else 0
    code = os.WEXITSTATUS(status) if os.WIFEXITED(status) else -1
    return code, sig, secs, rss, errlen, timed_out, tmp


def same_with_jobs(scrivlet, path, work, limit):
    """None when scrivlet gives the same text, messages and status with jobs 1, 2 and 4."""
    for options in ([], ["-raw"]):
        differs = same_with_jobs_in(scrivlet, options, path, work, limit)
        if differs:
            return differs
    return None


def same_with_jobs_in(scrivlet, options, path, work, limit):
    results = []
    for count in (1, 2, 4):
        home = os.path.join(work, "home%d" % count)
        os.makedirs(home, exist_ok=True)
        with open(os.path.join(home, ".vellixrc"), "w") as f:
            f.write("jobs %d\n" % count)
        text = os.path.join(work, "jobs.txt")
        env = dict(os.environ, HOME=home)
        try:
            proc = subprocess.run([scrivlet] + options + [path, text], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, env=env, timeout=limit)
        except subprocess.TimeoutExpired:
            return "jobs %d %s over %d s" % (count, " ".join(options), limit)
        data = b""
        if os.path.exists(text):
            with open(text, "rb") as f:
                data = f.read()
            os.remove(text)
        results.append((proc.returncode, proc.stderr, data))
    for count, r in zip((2, 4), results[1:]):
        if r != results[0]:
            return "jobs %d %s differs" % (count, " ".join(options))
    return None


def dir_size(d):
    """Bytes of the files under d (files that vanish meanwhile count 0)."""
    total = 0
    for root, _, files in os.walk(d):
        for f in files:
            try:
                total += os.path.getsize(os.path.join(root, f))
            except OSError:
                pass
    return total


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    quick = "--quick" in sys.argv
    jobs = "--jobs" in sys.argv
    only = None
    if "--only" in sys.argv:
        only = sys.argv[sys.argv.index("--only") + 1]
        args = [a for a in args if a != only]
    if len(args) != 2:
        print(__doc__)
        return 2
    scrivlet, pictorn = args
    scale = 16 if quick else 1
    failed = 0
    work = tempfile.mkdtemp(prefix="hostile-")
    try:
        print("%-26s %-8s %9s %7s %9s %9s %10s %10s  %s" % ("document", "tool", "size", "secs", "peak MiB",
                                                             "stderr", "output", "temp", "result"))
        for name, make, slow, declared in make_cases(scale):
            if only and name != only:
                continue
            data = make()
            path = os.path.join(work, name + ".pdf")
            with open(path, "wb") as f:
                f.write(data)
            limit = 60 if slow else 10
            for tool in ("scrivlet", "pictorn"):
                outdir = os.path.join(work, "out")
                os.makedirs(outdir, exist_ok=True)
                if tool == "scrivlet":
                    cmd = [scrivlet, path, "/dev/null"]
                else:
                    cmd = [pictorn, path, os.path.join(outdir, "img")]
                tmpdir = os.path.join(work, "tmp")
                os.makedirs(tmpdir, exist_ok=True)
                code, sig, secs, rss, errlen, timed_out, tmp = run(cmd, limit, tmpdir)
                out = dir_size(outdir)
                left = os.listdir(tmpdir)
                shutil.rmtree(outdir)
                shutil.rmtree(tmpdir)
                problems = []
                if left:
                    problems.append("temporary files left")
                if timed_out:
                    problems.append("over %d s" % limit)
                if sig:
                    problems.append("signal %d" % sig)
                elif code not in (0, 2) and not timed_out:
                    problems.append("status %d" % code)
                if rss > GiB:
                    problems.append("memory")
                if errlen > MiB:
                    problems.append("messages")
                if out + tmp > 64 * MiB + declared:
                    problems.append("disk")
                if jobs and tool == "scrivlet" and not problems:
                    differs = same_with_jobs(scrivlet, path, work, limit)
                    if differs:
                        problems.append(differs)
                failed += bool(problems)
                print("%-26s %-8s %9d %7.2f %9.1f %9d %10d %10d  %s" % (
                    name, tool, len(data), secs, rss / MiB, errlen, out, tmp,
                    "FAIL: " + ", ".join(problems) if problems else "ok"), flush=True)
            os.remove(path)
            del data
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
