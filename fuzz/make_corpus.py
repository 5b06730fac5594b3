#!/usr/bin/python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

Documents are the small hand-made fixtures of tests/data, the sample and
real-world documents (the regression documents, fuzz/real);
decoder seeds are made here (zlib for Flate, PIL for a small JPEG, an LZW
encoder of our own). Run from anywhere with /usr/bin/python3."""
import base64
import io
import os
import shutil
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CORPUS = os.path.join(HERE, "corpus")


def put(target, name, data):
    d = os.path.join(CORPUS, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def lzw_encode(data, early=1):
    """PDF LZW: 9- to 12-bit codes, clear 256, end 257."""
    out, buf, nbits = bytearray(), 0, 0
    width = 9

    def emit(code):
        nonlocal buf, nbits
        buf = (buf << width) | code
        nbits += width
        while nbits >= 8:
            nbits -= 8
            out.append((buf >> nbits) & 0xFF)

    table = {bytes([i]): i for i in range(256)}
    nxt = 258
    emit(256)
    w = b""
    for b in data:
        wc = w + bytes([b])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        table[wc] = nxt
        nxt += 1
        if nxt + early > (1 << width) and width < 12:
            width += 1
        if nxt >= 4094:
            emit(256)
            table = {bytes([i]): i for i in range(256)}
            nxt, width = 258, 9
        w = bytes([b])
    if w:
        emit(table[w])
    emit(257)
    if nbits:
        out.append((buf << (8 - nbits)) & 0xFF)
    return bytes(out)


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    docs = [os.path.join(ROOT, "samples", "sample.pdf")]
    textdir = os.path.join(ROOT, "tests", "data", "text")
    docs += [os.path.join(textdir, n) for n in sorted(os.listdir(textdir)) if n.endswith(".pdf")]
    # Real-world documents: the regression documents of ghostscript and
    # reportlab, and those of fuzz/real (made by its make_real.sh).
    regdir = os.path.join(ROOT, "tests", "data", "regression")
    docs += [os.path.join(regdir, n) for n in sorted(os.listdir(regdir))
             if n.endswith(".pdf") and os.path.getsize(os.path.join(regdir, n)) < 65536]
    realdir = os.path.join(HERE, "real")
    docs += [os.path.join(realdir, n) for n in sorted(os.listdir(realdir)) if n.endswith(".pdf")]
    # Annotations with appearances: filled form fields, free text, a stamp.
    docs += [os.path.join(ROOT, "tests", "data", "annots", n) for n in ("annots.pdf", "form.pdf")]
    imgdir = os.path.join(ROOT, "tests", "data", "images")
    if os.path.isdir(imgdir):
        docs += [os.path.join(imgdir, n) for n in sorted(os.listdir(imgdir))
                 if n.endswith(".pdf") and os.path.getsize(os.path.join(imgdir, n)) < 65536]
    # Encrypted documents, so that the targets reach the security handler
    # and the decryption of strings and streams (RC4, AES-128 with object
    # streams, AES-256). AES-256 comes in revision 5: the password hash of
    # revision 6, one byte away, costs half a second per input in the
    # sanitizer build.
    cryptdir = os.path.join(ROOT, "tests", "data", "crypt")
    docs += [os.path.join(cryptdir, n) for n in ("rl-report-rc4-40.pdf", "images-aes-128-objstm.pdf",
                                                 "rl-report-aes-256-r5.pdf", "rl-report-user-password.pdf")]
    for p in docs:
        with open(p, "rb") as f:
            data = f.read()
        for target in ("text", "xref", "images"):
            put(target, os.path.basename(p), data)

    content = b"BT /F1 12 Tf 72 720 Td (Hello, world) Tj [(A) -120 (B)] TJ ET\n" \
              b"q 1 0 0 1 0 0 cm 0 0 m 10 10 l S Q BI /W 2 /H 1 /BPC 8 /CS /G ID ab EI\n" \
              b"<< /Type /Page /Kids [1 0 R 2 0 R] /Name /A#20B /Str (a\\(b\\)c\\101) /Hex <414> >>\n"
    put("parser", "content.txt", content)
    put("parser", "nested.txt", b"[[[<< /A [1 2.5 -3 .5 (x) <41>] >>]]] true false null 12 0 R")

    text = b"The quick brown fox jumps over the lazy dog. " * 20
    # Decoder seeds: first byte picks the filter (its index in fuzz_decoder.cc)
    # or, from 7 on, the decryption method.
    seeds = {
        0: [b"48656c6c6f>", b"4 1 4>"],
        1: [base64.a85encode(text[:200]) + b"~>", b"z!!~>"],
        2: [lzw_encode(text), b"<< /EarlyChange 0 >>\n\n" + lzw_encode(text, 0)],
        3: [b"\x04hello\xfdA\x80", b"\x00x\x80"],
        4: [b"<< /K -1 /Columns 16 >>\n\n\x26\xa0\x00\x10\x01", b"<< /K 0 /Columns 8 >>\n\n\x00\x1a\x80",
            # EncodedByteAlign with fill bits before each EOL.
            b"<< /K 0 /Columns 8 /EncodedByteAlign true >>\n\n\x00\x01\x9a\x00\x01\x9a\x00\x01"],
        6: [zlib.compress(text), b"<< /Predictor 12 /Columns 4 >>\n\n"
            + zlib.compress(b"\x02\x01\x02\x03\x04" * 8)],
    }
    # Decryption (after the filters): the key, then the data; AES data
    # starts with its initialization vector.
    seeds[7] = [b"0123456789abcdef" + bytes((i * 37 + 11) % 256 for i in range(100))]
    seeds[8] = [b"0123456789abcdef" + bytes(range(48))]
    seeds[9] = [b"0123456789abcdef0123456789abcdef" + bytes(range(64))]
    try:
        from PIL import Image
        im = Image.new("RGB", (24, 16))
        for y in range(16):
            for x in range(24):
                im.putpixel((x, y), (x * 10, y * 15, (x * y) % 256))
        b = io.BytesIO()
        im.save(b, "JPEG", quality=75)
        seeds[5] = [b.getvalue()]
        # Progressive (spectral selection and successive approximation).
        b = io.BytesIO()
        im.save(b, "JPEG", quality=75, progressive=True)
        seeds[5].append(b.getvalue())
    except ImportError:
        pass
    for kind, items in seeds.items():
        for i, data in enumerate(items):
            put("decoder", "f%d-%d" % (kind, i), bytes([kind]) + data)
    put("flate_diff", "text", zlib.compress(text))
    put("flate_diff", "stored", zlib.compress(b"abc" * 10, 0))
    put("flate_diff", "best", zlib.compress(bytes(range(256)) * 4, 9))
    # JBIG2: each page of the conformance sequence behind its globals.
    import runpy
    annex_h = runpy.run_path(os.path.join(ROOT, "tests", "data", "jbig2", "make_annex_h.py"))
    with open(os.path.join(ROOT, "tests", "data", "jbig2", "annex-h.jbig2"), "rb") as f:
        globals_, pages = annex_h["split"](f.read())
    for i, page in enumerate(pages):
        put("jbig2", "annex-h-%d" % (i + 1),
            bytes([len(globals_) >> 8, len(globals_) & 255]) + globals_ + page)


if __name__ == "__main__":
    main()
