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
most 64 MiB of image files. --quick makes the bombs 16 times smaller (for CI).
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


# ---- the documents ----

def fixed(data):
    """A case whose (small) document is made at once."""
    return lambda: data


def make_cases(scale):
    g = GiB // scale
    cases = []

    def case(name, data, slow=False):
        cases.append((name, data, slow))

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


def run(cmd, timeout):
    """Runs cmd; returns (status, signal, seconds, peak RSS bytes, stderr bytes, timed out).

    The peak is read from /proc while the child runs (ru_maxrss would count
    the memory of this process, from which the child is forked)."""
    errf = tempfile.TemporaryFile()
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=errf, start_new_session=True)
    timed_out = False
    deadline = start + timeout
    rss = 0
    while True:
        rss = max(rss, peak_rss(proc.pid))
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
    return code, sig, secs, rss, errlen, timed_out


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
    total = 0
    for root, _, files in os.walk(d):
        for f in files:
            total += os.path.getsize(os.path.join(root, f))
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
        print("%-26s %-8s %9s %7s %9s %9s %9s  %s" % ("document", "tool", "size", "secs", "peak MiB",
                                                      "stderr", "output", "result"))
        for name, make, slow in make_cases(scale):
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
                code, sig, secs, rss, errlen, timed_out = run(cmd, limit)
                out = dir_size(outdir)
                shutil.rmtree(outdir)
                problems = []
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
                if out > 64 * MiB:
                    problems.append("output")
                if jobs and tool == "scrivlet" and not problems:
                    differs = same_with_jobs(scrivlet, path, work, limit)
                    if differs:
                        problems.append(differs)
                failed += bool(problems)
                print("%-26s %-8s %9d %7.2f %9.1f %9d %9d  %s" % (
                    name, tool, len(data), secs, rss / MiB, errlen, out,
                    "FAIL: " + ", ".join(problems) if problems else "ok"), flush=True)
            os.remove(path)
            del data
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
