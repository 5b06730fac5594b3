#!/usr/bin/python3
"""Embeds the JBIG2 conformance sequence annex-h.jbig2 (a JBIG2 file: file
header, then the segments of three pages) in annex-h.pdf as PDF expects it:
the segments of no page in one /JBIG2Globals stream, each page's segments
(without the file header and the end-of-file segment) in the image stream
of a page of its own. With --golden, jbig2dec decodes the same two streams
of each page into annex-h-N.pbm (N from 1), the expected bitmaps.

    /usr/bin/python3 make_annex_h.py [--golden]
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def segments(data):
    """(header and data bytes, type, page) of each segment of a JBIG2 file."""
    assert data[:8] == b"\x97JB2\r\n\x1a\n"
    flags = data[8]
    pos = 9 if flags & 2 else 13
    assert flags & 1, "sequential organisation expected"
    out = []
    while pos < len(data):
        start = pos
        number = struct.unpack(">I", data[pos:pos + 4])[0]
        seg_flags = data[pos + 4]
        pos += 5
        count = data[pos] >> 5
        if count == 7:
            count = struct.unpack(">I", data[pos:pos + 4])[0] & 0x1FFFFFFF
            pos += 4 + (count + 8) // 8
        else:
            pos += 1
        pos += count * (1 if number <= 256 else 2 if number <= 65536 else 4)
        if seg_flags & 0x40:
            page = struct.unpack(">I", data[pos:pos + 4])[0]
            pos += 4
        else:
            page = data[pos]
            pos += 1
        length = struct.unpack(">I", data[pos:pos + 4])[0]
        pos += 4 + length
        out.append((data[start:pos], seg_flags & 0x3F, page))
    return out


def split(data):
    """The globals stream and the streams of the pages, in page order."""
    globals_ = b""
    pages = {}
    for seg, kind, page in segments(data):
        if kind == 51:  # end of file
            continue
        if page == 0:
            globals_ += seg
        else:
            pages[page] = pages.get(page, b"") + seg
    return globals_, [pages[k] for k in sorted(pages)]


def page_size(stream):
    for seg, kind, _ in segments(b"\x97JB2\r\n\x1a\n\x01\x00\x00\x00\x01" + stream):
        if kind == 48:
            body = seg[-19:]
            return struct.unpack(">II", body[:8])
    raise ValueError("no page information")


def pdf(globals_, pages):
    objs = []

    def add(body):
        objs.append(body)
        return len(objs)

    def stream(dict_text, data):
        return b"<< " + dict_text + b" /Length %d >>\nstream\n" % len(data) + data + \
            b"\nendstream"

    catalog = add(None)
    tree = add(None)
    glob = add(stream(b"", globals_))
    kids = []
    for data in pages:
        w, h = page_size(data)
        img = add(stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d "
                         b"/ColorSpace /DeviceGray /BitsPerComponent 1 "
                         b"/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals %d 0 R >>"
                         % (w, h, glob), data))
        content = b"q %d 0 0 %d 0 0 cm /Im0 Do Q" % (w, h)
        cs = add(stream(b"", content))
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] "
                        b"/Resources << /XObject << /Im0 %d 0 R >> >> /Contents %d 0 R >>"
                        % (tree, w, h, img, cs)))
    objs[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % tree
    objs[tree - 1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
        b" ".join(b"%d 0 R" % k for k in kids), len(kids))
    out = b"%PDF-1.3\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for i, body in enumerate(objs):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objs) + 1, catalog, xref)
    return out


def main():
    with open(os.path.join(HERE, "annex-h.jbig2"), "rb") as f:
        data = f.read()
    globals_, pages = split(data)
    with open(os.path.join(HERE, "annex-h.pdf"), "wb") as f:
        f.write(pdf(globals_, pages))
    if "--golden" in sys.argv:
        with tempfile.TemporaryDirectory() as tmp:
            g = os.path.join(tmp, "globals")
            with open(g, "wb") as f:
                f.write(globals_)
            for n, page in enumerate(pages, 1):
                p = os.path.join(tmp, "page")
                with open(p, "wb") as f:
                    f.write(page)
                subprocess.run(["jbig2dec", "-q", "-e", "-t", "pbm", "-o",
                                os.path.join(HERE, "annex-h-%d.pbm" % n), g, p], check=True)


if __name__ == "__main__":
    main()
