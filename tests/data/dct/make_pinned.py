#!/usr/bin/python3
# Makes the pinned-*.jpg fixtures of DCTStreamTest (PIL, and cjpeg for the
# restart intervals), each a picture with flat areas, smooth shading, hard
# edges and noise, so that blocks of every kind occur (DC only, a few low
# frequencies, full). Run with /usr/bin/python3 from this directory.
# make_pinned.sh then writes beside each NAME.jpg the samples NAME.raw that
# the decoder delivered when they were made.
import io
import random
import subprocess

from PIL import Image


def picture(mode, w, h, seed):
    rnd = random.Random(seed)
    n = len(mode)
    data = bytearray()
    for y in range(h):
        for x in range(w):
            for c in range(n):
                if x < w // 3 and y < h // 2:
                    v = 90 + 40 * c  # flat
                elif y < h // 2:
                    v = (x * 3 + y * 2 + 30 * c) % 256  # shading
                else:
                    v = 230 if (x // 6 + y // 4 + c) % 2 else 20  # edges
                    v += rnd.randint(-25, 25)  # noise
                data.append(min(255, max(0, v)))
    return Image.frombytes(mode, (w, h), bytes(data))


def pil(mode, size, **opts):
    def make(name):
        buf = io.BytesIO()
        picture(mode, size[0], size[1], len(name)).save(buf, "JPEG", **opts)
        return buf.getvalue()
    return make


def cjpeg(mode, size, *args):
    def make(name):
        buf = io.BytesIO()
        picture(mode, size[0], size[1], len(name)).save(buf, "PPM")
        return subprocess.run(["cjpeg", *args], input=buf.getvalue(),
                              stdout=subprocess.PIPE, check=True).stdout
    return make


FIXTURES = [
    ("pinned-seq420-61x45", pil("RGB", (61, 45), quality=75, subsampling=2)),
    ("pinned-seq444-40x24-q100", pil("RGB", (40, 24), quality=100, subsampling=0)),
    ("pinned-seq422-33x17-q50", pil("RGB", (33, 17), quality=50, subsampling=1)),
    ("pinned-grey-29x19", pil("L", (29, 19), quality=85)),
    ("pinned-cmyk-21x13", pil("CMYK", (21, 13), quality=80)),
    ("pinned-restart420-50x34", cjpeg("RGB", (50, 34), "-quality", "70", "-sample",
                                      "2x2,1x1,1x1", "-restart", "2B")),
    ("pinned-restart-grey-27x20", cjpeg("L", (27, 20), "-quality", "60", "-grayscale",
                                        "-restart", "1")),
    ("pinned-progressive420-45x29", pil("RGB", (45, 29), quality=80, subsampling=2,
                                        progressive=True)),
    ("pinned-progressive444-23x14", pil("RGB", (23, 14), quality=95, subsampling=0,
                                        progressive=True)),
]

if __name__ == "__main__":
    for name, make in FIXTURES:
        with open(name + ".jpg", "wb") as f:
            f.write(make(name))
