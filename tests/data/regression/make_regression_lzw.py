#!/usr/bin/python3
"""Makes a document whose content streams are LZW-compressed, the way older
producers wrote them:

    /usr/bin/python3 tests/data/regression/make_regression_lzw.py

Needs python3-reportlab and python3-pypdf. reportlab lays out the document
(PDF 1.3, uncompressed content streams); each content stream is then
replaced by its LZW encoding, written by the encoder below:

  rl-lzw.pdf  reportlab platypus: a parish newsletter in the standard fonts
              (not embedded), 4 pages. Pages 1, 3 and 4 are /LZWDecode with
              the default EarlyChange 1; page 2 is /LZW with /DecodeParms
              << /EarlyChange 0 >>. The survey on pages 3 and 4 is set small
              and dense, so that the stream of page 3 fills the code table
              (a clear code after codes of every width from 9 to 12 bits).

Every encoding is checked here by decoding it again. The expected text
(rl-lzw.txt) is what scrivlet writes for it, checked by eye to read as the
document's text in reading order.
"""

import io
import os
import random

from pypdf import PdfReader, PdfWriter
from pypdf.generic import DictionaryObject, NameObject, NumberObject
from reportlab import rl_config
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle, getSampleStyleSheet
from reportlab.pdfgen import canvas
from reportlab.platypus import PageBreak, Paragraph, SimpleDocTemplate, Spacer

rl_config.pageCompression = 0

HERE = os.path.dirname(os.path.abspath(__file__))

CLEAR, EOD, FIRST = 256, 257, 258


def lzw_encode(data, early=1):
    """PDF LZW: a clear code first, codes of 9 to 12 bits most significant
    bit first, a clear code whenever the table is full, the end code last.
    The width of each code is the one the decoder reads it at: its table
    lags the encoder's by one entry."""
    out = bytearray()
    acc = 0
    nbits = 0
    state = {'next': FIRST, 'first': True, 'width': 9}

    def put(code):
        nonlocal acc, nbits
        acc = (acc << state['width']) | code
        nbits += state['width']
        while nbits >= 8:
            out.append((acc >> (nbits - 8)) & 0xff)
            nbits -= 8
        acc &= (1 << nbits) - 1
        if code == CLEAR:
            state.update(next=FIRST, first=True, width=9)
            return
        if state['first']:
            state['first'] = False
        else:
            state['next'] += 1
        n = state['next'] + early
        state['width'] = 12 if n >= 2048 else 11 if n >= 1024 else 10 if n >= 512 else 9

    table = {}
    next_free = FIRST
    clears = 0
    put(CLEAR)
    w = None
    for c in data:
        if w is None:
            w = bytes([c])
            continue
        wc = w + bytes([c])
        if wc in table:
            w = wc
            continue
        put(table[w] if len(w) > 1 else w[0])
        table[wc] = next_free
        next_free += 1
        w = bytes([c])
        if next_free == 4096:
            clears += 1
            put(CLEAR)
            table = {}
            next_free = FIRST
    if w is not None:
        put(table[w] if len(w) > 1 else w[0])
    put(EOD)
    lzw_encode.clears = clears
    if nbits:
        out.append((acc << (8 - nbits)) & 0xff)
    return bytes(out)


def lzw_decode(data, early=1):
    """A plain PDF LZW decoder, to check the encoder."""
    pos = 0
    width = 9
    table = None
    prev = None
    out = bytearray()
    total = len(data) * 8
    while pos + width <= total:
        code = 0
        for i in range(width):
            bit = (data[(pos + i) >> 3] >> (7 - ((pos + i) & 7))) & 1
            code = (code << 1) | bit
        pos += width
        if code == CLEAR:
            table = [bytes([i]) for i in range(256)] + [b'', b'']
            prev = None
            width = 9
            continue
        if code == EOD:
            break
        if code < len(table):
            entry = table[code]
        elif code == len(table) and prev is not None:
            entry = prev + prev[:1]
        else:
            raise ValueError('bad code %d' % code)
        out += entry
        if prev is not None:
            table.append(prev + entry[:1])
        prev = entry
        n = len(table) + early
        width = 12 if n >= 2048 else 11 if n >= 1024 else 10 if n >= 512 else 9
    return bytes(out)


PARAS = [
    "The bell ringers meet again on Thursday evenings from seven, now that the "
    "new ropes are in. Beginners are welcome; the tower captain asks only that "
    "you wear flat shoes and come ten minutes early for the first time.",
    "The harvest supper raised a little over four hundred pounds for the roof "
    "fund. Thanks go to everyone who cooked, carried tables or washed up, and "
    "to the school for the loan of its urns.",
    "Work on the north aisle begins in March. The aisle will be closed for about "
    "six weeks, and the Sunday service moves to the village hall for the last "
    "two of them; notices will go up at the church door.",
]

DIARY = [
    ("Sunday", "Morning prayer at half past nine, with the choir."),
    ("Tuesday", "Toddler group in the hall from ten until twelve."),
    ("Wednesday", "Parish council in the vestry at half past seven."),
    ("Friday", "Flower rota: the Easter list is in the porch."),
]


STONES = ['headstone', 'cross', 'kerb', 'ledger', 'chest tomb', 'urn', 'tablet', 'obelisk']
MATERIALS = ['sandstone', 'granite', 'slate', 'marble', 'limestone', 'cast iron']
STATES = ['legible', 'worn', 'recut', 'lichen', 'leaning', 'fallen', 'sunken', 'cracked',
          'restored', 'illegible']
NAMES = ['Abbott', 'Barnes', 'Carver', 'Dawson', 'Ellery', 'Fenwick', 'Garside', 'Holt',
         'Ingram', 'Jessop', 'Kettle', 'Lumb', 'Marsden', 'Noble', 'Oakes', 'Pickles',
         'Quarmby', 'Redfearn', 'Sugden', 'Thwaite', 'Uttley', 'Varley', 'Whiteley', 'Yeadon']


class Canvas13(canvas.Canvas):
    """A PDF 1.3 canvas for the document template, which does not pass the
    version on; the opaque fill alpha of its styles would raise the version
    to 1.4 without writing anything of PDF 1.4: that bump is off."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, pdfVersion=(1, 3), **kwargs)
        self._doc.ensureMinPdfVersion = lambda *keys: None


def newsletter():
    buf = io.BytesIO()
    doc = SimpleDocTemplate(buf, pagesize=A4, title='Parish newsletter', author='The editor',
                            invariant=1)
    ss = getSampleStyleSheet()
    story = [Paragraph('St Mary\u2019s Newsletter, Winter', ss['Title'])]
    for p in PARAS:
        story += [Paragraph(p, ss['BodyText']), Spacer(1, 6)]
    story += [PageBreak(), Paragraph('Diary', ss['Heading2'])]
    for day, what in DIARY:
        story.append(Paragraph('<b>%s</b>: %s' % (day, what), ss['BodyText']))
    story += [PageBreak(), Paragraph('Churchyard survey', ss['Heading2'])]
    small = ParagraphStyle('small', parent=ss['BodyText'], fontSize=4, leading=4.6)
    rnd = random.Random(7)
    for row in range(1, 71):
        plots = []
        for k in range(4):
            plots.append('plot %d, %s of %s, %s, %s %d, %d cm' % (
                4 * row + k, rnd.choice(STONES), rnd.choice(MATERIALS),
                rnd.choice(STATES), rnd.choice(NAMES), rnd.randint(1700, 1950),
                rnd.randint(40, 190)))
        story.append(Paragraph('Row %d: %s.' % (row, '; '.join(plots)), small))
    doc.build(story, canvasmaker=Canvas13)

    reader = PdfReader(io.BytesIO(buf.getvalue()))
    writer = PdfWriter()
    writer.clone_document_from_reader(reader)
    for i, page in enumerate(writer.pages):
        contents = page['/Contents'].get_object()
        data = contents.get_data()
        early = 0 if i == 1 else 1
        lzw = lzw_encode(data, early)
        assert lzw_decode(lzw, early) == data, 'page %d does not round-trip' % (i + 1)
        contents._data = lzw
        if early == 0:
            contents[NameObject('/Filter')] = NameObject('/LZW')
            parms = DictionaryObject()
            parms[NameObject('/EarlyChange')] = NumberObject(0)
            contents[NameObject('/DecodeParms')] = parms
        else:
            contents[NameObject('/Filter')] = NameObject('/LZWDecode')
        print('page %d: %d bytes, %d LZW bytes, %d full tables' % (
            i + 1, len(data), len(lzw), lzw_encode.clears))
    writer.pdf_header = b'%PDF-1.3'
    with open(os.path.join(HERE, 'rl-lzw.pdf'), 'wb') as f:
        writer.write(f)


if __name__ == '__main__':
    newsletter()
