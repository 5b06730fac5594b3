#!/usr/bin/python3
"""Makes the fixtures of this folder: files of PDF 1.5 and later, whose
cross-reference tables are streams and whose objects sit in object streams,
and damaged variants of them.

    /usr/bin/python3 tests/data/xref/make_xref_fixtures.py

Needs qpdf. From the documents of ../regression, qpdf writes:

  NAME-objstm.pdf          object streams and a cross-reference stream
                           (Flate with the Up predictor, as pdfTeX writes);
  NAME-linearized.pdf      linearized, classic tables (rl-report, gs-manual);
  NAME-objstm-linearized.pdf  both (rl-report, gs-manual);
  rl-report-qdf.pdf        readable: object streams and cross-reference stream
                           uncompressed (qpdf --qdf).

This script writes the rest itself, from a two-page document (page 1 "Hello
from page one", page 2 "Second page text") whose catalog, page tree, pages
and font sit in object stream 10, with the cross-reference stream 11:

  xref-stream.pdf          that document;
  hybrid.pdf               a classic table of the direct objects (the
                           compressed ones listed free) whose trailer names a
                           cross-reference stream with XRefStm;
  update-stream.pdf        xref-stream.pdf with an incremental update: a new
                           object stream replaces page 1 with one that shows
                           "Updated first page"; its cross-reference stream
                           names the older one with Prev;
  update-mixed.pdf         the same update over a classic first section;
  direct-first-width-0.pdf  all objects direct, listed in a cross-reference
                           stream with W [0 4 2] (type 1 by default) in two
                           subsections, the second naming object 12, which
                           does not exist, with offset 0;
  cut-in-xref-stream.pdf   xref-stream.pdf cut in the middle of the stream's
                           data;
  wide-w.pdf               W [1 9 1] (a field wider than 8 bytes);
  short-w.pdf              W [1 4 3] over entries written as [1 4 2]: the
                           data ends before the entries do;
  huge-size.pdf            Size 2000000000;
  huge-index.pdf           Index [0 2000000000];
  offset-past-data.pdf     the object stream gives the font an offset past
                           its data;
  huge-n.pdf               the object stream's N is 1000000000;
  extends-loop.pdf         two object streams that extend each other;
  objstm-in-objstm.pdf     the table puts object stream 12 inside object
                           stream 10, and page 2 inside 12;
  objstm-self.pdf          the table puts object stream 10 inside itself;
  encrypted-stream.pdf     an Encrypt entry in the cross-reference stream;
  truncated.pdf            ../regression/rl-report.pdf cut before its table;
  truncated-objstm.pdf     rl-report-objstm.pdf cut before its
                           cross-reference stream.
"""

import os
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REGRESSION = os.path.join(HERE, '..', 'regression')


def qpdf(args, src, dst):
    subprocess.run(['qpdf', '--static-id'] + args + [src, os.path.join(HERE, dst)], check=True)


def up_predict(rows, width):
    """PNG Up prediction (Predictor 12), each row tagged with filter type 2."""
    out = b''
    prev = bytes(width)
    for row in rows:
        out += b'\x02' + bytes((row[i] - prev[i]) & 0xff for i in range(width))
        prev = row
    return out


class Doc:
    """Lays out objects and object streams and records where each starts."""

    def __init__(self, header=b'%PDF-1.5\n%\xe2\xe3\xcf\xd3\n', base=b''):
        self.data = base if base else header
        self.offsets = {}

    def obj(self, num, body):
        self.offsets[num] = len(self.data)
        self.data += b'%d 0 obj\n' % num + body + b'\nendobj\n'

    def stream(self, num, entries, data):
        self.obj(num, b'<< /Length %d %s>>\nstream\n' % (len(data), entries) + data + b'\nendstream')

    def objstm(self, num, objs, extra=b'', n=None, offsets=None):
        """objs: (number, body) pairs; returns {number: index}."""
        header, body, index = b'', b'', {}
        for i, (onum, obody) in enumerate(objs):
            off = len(body) if offsets is None or onum not in offsets else offsets[onum]
            header += b'%d %d ' % (onum, off)
            body += obody + b'\n'
            index[onum] = i
        first = len(header)
        self.stream(num, b'/Type /ObjStm /N %d /First %d %s' % (len(objs) if n is None else n, first, extra),
                    header + body)
        return index

    def xref_stream(self, num, entries, size, trailer, w=(1, 4, 2), index=None, data_w=None,
                    compress=True, prev=None):
        """entries: {number: (type, field2, field3)}, the stream's own entry
        added; written as subsections of consecutive numbers."""
        self.offsets[num] = len(self.data)
        entries = dict(entries)
        entries[num] = (1, len(self.data), 0)
        data_w = data_w or w
        nums = sorted(entries)
        if index is None:
            index = []
            for n in nums:
                if index and index[-2] + index[-1] == n:
                    index[-1] += 1
                else:
                    index += [n, 1]
        rows = []
        for n in nums:
            row = b''
            for f, width in zip(entries[n], data_w):
                row += f.to_bytes(width, 'big') if width else b''
            rows.append(row)
        width = sum(data_w)
        extra = b'/Type /XRef /Size %d /W [%d %d %d] /Index [%s] %s' % (
            size, w[0], w[1], w[2], b' '.join(b'%d' % i for i in index), trailer)
        if prev is not None:
            extra += b' /Prev %d' % prev
        if compress:
            data = zlib.compress(up_predict(rows, width))
            extra += b' /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns %d >>' % width
        else:
            data = b''.join(rows)
        pos = len(self.data)
        self.data += b'%d 0 obj\n<< /Length %d %s >>\nstream\n' % (num, len(data), extra) + data + \
            b'\nendstream\nendobj\n'
        return pos

    def classic_xref(self, entries, size, trailer, prev=None):
        """entries: {number: offset or None (free)}; written as one
        subsection per run of numbers."""
        pos = len(self.data)
        out = b'xref\n'
        nums = sorted(entries)
        runs = []
        for n in nums:
            if runs and runs[-1][-1] + 1 == n:
                runs[-1].append(n)
            else:
                runs.append([n])
        for run in runs:
            out += b'%d %d\n' % (run[0], len(run))
            for n in run:
                e = entries[n]
                out += b'%010d %05d f \n' % (0, 65535 if n == 0 else 0) if e is None else b'%010d 00000 n \n' % e
        out += b'trailer\n<< /Size %d %s' % (size, trailer)
        if prev is not None:
            out += b' /Prev %d' % prev
        out += b' >>\n'
        self.data += out
        return pos

    def end(self, startxref):
        self.data += b'startxref\n%d\n%%%%EOF\n' % startxref

    def write(self, name):
        with open(os.path.join(HERE, name), 'wb') as f:
            f.write(self.data)


def content(text):
    return b'BT /F1 24 Tf 72 700 Td (%s) Tj ET' % text


CATALOG = (1, b'<< /Type /Catalog /Pages 2 0 R >>')
PAGES = (2, b'<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>')
FONT = (3, b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>')


def page(num, contents):
    return (num, b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] '
                 b'/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>' % contents)


def body(doc, objstm_extra=b'', n=None, offsets=None, objs=None):
    """The contents 5 and 7 direct, the rest in object stream 10. Returns
    the entries of all objects."""
    doc.stream(5, b'', content(b'Hello from page one'))
    doc.stream(7, b'', content(b'Second page text'))
    objs = objs or [CATALOG, PAGES, FONT, page(4, 5), page(6, 7)]
    index = doc.objstm(10, objs, objstm_extra, n, offsets)
    entries = {0: (0, 0, 65535), 5: (1, doc.offsets[5], 0), 7: (1, doc.offsets[7], 0),
               10: (1, doc.offsets[10], 0)}
    for onum, i in index.items():
        entries[onum] = (2, 10, i)
    return entries


def stream_document(name, trailer=b'/Root 1 0 R', **kw):
    doc = Doc()
    entries = body(doc, **{k: v for k, v in kw.items() if k in ('objstm_extra', 'n', 'offsets')})
    xkw = {k: v for k, v in kw.items() if k in ('w', 'index', 'data_w', 'size')}
    size = xkw.pop('size', 12)
    doc.end(doc.xref_stream(11, entries, size, trailer, **xkw))
    if name:
        doc.write(name)
    return doc


def update(doc, startxref_prev, classic):
    """Page 1 replaced inside the new object stream 20, with contents 21."""
    doc.stream(21, b'', content(b'Updated first page'))
    index = doc.objstm(20, [page(4, 21)])
    entries = {4: (2, 20, index[4]), 20: (1, doc.offsets[20], 0), 21: (1, doc.offsets[21], 0)}
    doc.end(doc.xref_stream(22, entries, 23, b'/Root 1 0 R', prev=startxref_prev))


def main():
    for name in ['rl-report', 'rl-columns', 'rl-a85-flate', 'gs-letter', 'gs-manual']:
        src = os.path.join(REGRESSION, name + '.pdf')
        qpdf(['--object-streams=generate'], src, name + '-objstm.pdf')
    for name in ['rl-report', 'gs-manual']:
        src = os.path.join(REGRESSION, name + '.pdf')
        qpdf(['--linearize'], src, name + '-linearized.pdf')
        qpdf(['--object-streams=generate', '--linearize'], src, name + '-objstm-linearized.pdf')
    qpdf(['--qdf', '--object-streams=generate'], os.path.join(REGRESSION, 'rl-report.pdf'),
         'rl-report-qdf.pdf')

    doc = stream_document('xref-stream.pdf')

    # Cut in the middle of the cross-reference stream's data.
    data = doc.data
    s = data.rfind(b'stream\n') + 7
    e = data.rfind(b'\nendstream')
    with open(os.path.join(HERE, 'cut-in-xref-stream.pdf'), 'wb') as f:
        f.write(data[:(s + e) // 2])

    stream_document('wide-w.pdf', w=(1, 9, 1), data_w=(1, 4, 2))
    stream_document('short-w.pdf', w=(1, 4, 3), data_w=(1, 4, 2))
    stream_document('huge-size.pdf', size=2000000000)
    stream_document('huge-index.pdf', index=[0, 2000000000])
    stream_document('offset-past-data.pdf', offsets={3: 99999})
    stream_document('huge-n.pdf', n=1000000000)
    stream_document('encrypted-stream.pdf', trailer=b'/Root 1 0 R /Encrypt << /Filter /Standard >>')

    # Every object direct; a first width of 0 makes every entry type 1.
    doc = Doc()
    doc.stream(5, b'', content(b'Hello from page one'))
    doc.stream(7, b'', content(b'Second page text'))
    for o in [CATALOG, PAGES, FONT, page(4, 5), page(6, 7)]:
        doc.obj(*o)
    entries = {n: (1, doc.offsets[n], 0) for n in range(1, 8)}
    entries[0] = (1, 0, 65535)
    entries[12] = (1, 0, 0)
    doc.end(doc.xref_stream(8, entries, 13, b'/Root 1 0 R', w=(0, 4, 2), data_w=(0, 4, 2),
                            compress=False))
    doc.write('direct-first-width-0.pdf')

    # Two object streams that extend each other.
    doc = Doc()
    doc.stream(5, b'', content(b'Hello from page one'))
    doc.stream(7, b'', content(b'Second page text'))
    i10 = doc.objstm(10, [CATALOG, PAGES, FONT], b'/Extends 12 0 R')
    i12 = doc.objstm(12, [page(4, 5), page(6, 7)], b'/Extends 10 0 R')
    entries = {0: (0, 0, 65535), 5: (1, doc.offsets[5], 0), 7: (1, doc.offsets[7], 0),
               10: (1, doc.offsets[10], 0), 12: (1, doc.offsets[12], 0)}
    for onum, i in i10.items():
        entries[onum] = (2, 10, i)
    for onum, i in i12.items():
        entries[onum] = (2, 12, i)
    doc.end(doc.xref_stream(11, entries, 13, b'/Root 1 0 R'))
    doc.write('extends-loop.pdf')

    # The table puts object stream 12 (which holds page 2) inside object
    # stream 10.
    doc = Doc()
    doc.stream(5, b'', content(b'Hello from page one'))
    doc.stream(7, b'', content(b'Second page text'))
    i12 = doc.objstm(12, [page(6, 7)])
    i10 = doc.objstm(10, [CATALOG, PAGES, FONT, page(4, 5)])
    entries = {0: (0, 0, 65535), 5: (1, doc.offsets[5], 0), 7: (1, doc.offsets[7], 0),
               10: (1, doc.offsets[10], 0), 12: (2, 10, 4), 6: (2, 12, 0)}
    for onum, i in i10.items():
        entries[onum] = (2, 10, i)
    doc.end(doc.xref_stream(11, entries, 13, b'/Root 1 0 R'))
    doc.write('objstm-in-objstm.pdf')

    # Object stream 10 inside itself.
    doc = Doc()
    entries = body(doc)
    entries[10] = (2, 10, 0)
    doc.end(doc.xref_stream(11, entries, 12, b'/Root 1 0 R'))
    doc.write('objstm-self.pdf')

    # Hybrid: the classic table lists the direct objects and the compressed
    # ones as free; XRefStm names the stream with the compressed ones.
    doc = Doc()
    entries = body(doc)
    stm_entries = {n: e for n, e in entries.items() if e[0] == 2}
    stm = doc.xref_stream(11, stm_entries, 12, b'')
    classic = {n: (e[1] if e[0] == 1 else None) for n, e in entries.items()}
    classic[11] = stm
    doc.end(doc.classic_xref(classic, 12, b'/Root 1 0 R /XRefStm %d' % stm))
    doc.write('hybrid.pdf')

    # Incremental updates over a stream section and over a classic one.
    doc = stream_document(None)
    update(doc, doc.offsets[11], False)
    doc.write('update-stream.pdf')

    doc = Doc(header=b'%PDF-1.3\n')
    doc.stream(5, b'', content(b'Hello from page one'))
    doc.stream(7, b'', content(b'Second page text'))
    for o in [CATALOG, PAGES, FONT, page(4, 5), page(6, 7)]:
        doc.obj(*o)
    classic = {0: None}
    for n in range(1, 8):
        classic[n] = doc.offsets[n]
    prev = doc.classic_xref(classic, 8, b'/Root 1 0 R')
    doc.end(prev)
    update(doc, prev, True)
    doc.write('update-mixed.pdf')

    # Documents cut before their table.
    for src, dst, key in [(os.path.join(REGRESSION, 'rl-report.pdf'), 'truncated.pdf', b'\nxref'),
                          (os.path.join(HERE, 'rl-report-objstm.pdf'), 'truncated-objstm.pdf',
                           b'/Type /XRef')]:
        with open(src, 'rb') as f:
            data = f.read()
        cut = data.rfind(key)
        if key != b'\nxref':
            cut = data.rfind(b'\n', 0, data.rfind(b' obj', 0, cut))
        with open(os.path.join(HERE, dst), 'wb') as f:
            f.write(data[:cut])


if __name__ == '__main__':
    main()
