#!/usr/bin/python3
"""Writes the annotation fixtures of this folder:

    /usr/bin/python3 tests/data/annots/make_annot_fixtures.py

form.pdf: a filled form made by reportlab's acroform module: text fields,
check boxes (one on, one off), a choice field, a list box and a pair of
radio buttons, each with the labels on the page.

annots.pdf: written here object by object: page text, a FreeText annotation
whose appearance has its font written directly in its resources, a stamp
whose appearance is scaled onto its rectangle and holds an image, two check
boxes whose states draw text (one on, one off), annotations flagged hidden
and no-view, a link and a pop-up without appearances, and an entry that is
no annotation.

The expected texts and images beside them are what the tools give with and
without "drawAnnotations yes" (annots.vellixrc)."""

import os

from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))


def make_form():
    c = canvas.Canvas(os.path.join(HERE, 'form.pdf'), pageCompression=0, invariant=1)
    c.setFont('Helvetica', 12)
    form = c.acroForm
    c.drawString(72, 720, 'Name:')
    form.textfield(name='name', value='Alice Smith', x=150, y=712, width=200, height=20)
    c.drawString(72, 690, 'City:')
    form.textfield(name='city', value='Lyon', x=150, y=682, width=200, height=20)
    c.drawString(72, 660, 'Agree:')
    form.checkbox(name='agree', x=150, y=655, checked=True, buttonStyle='check')
    c.drawString(200, 660, 'Newsletter:')
    form.checkbox(name='news', x=280, y=655, checked=False, buttonStyle='cross')
    c.drawString(72, 630, 'Colour:')
    form.choice(name='colour', value='Green', options=['Red', 'Green', 'Blue'],
                x=150, y=622, width=100, height=20)
    c.drawString(72, 600, 'Size:')
    form.listbox(name='size', value='Medium', options=['Small', 'Medium', 'Large'],
                 x=150, y=540, width=100, height=60)
    c.drawString(72, 510, 'Plan:')
    form.radio(name='plan', value='basic', selected=True, x=150, y=505)
    form.radio(name='plan', value='full', selected=False, x=180, y=505)
    c.save()


class Pdf:
    """A PDF 1.3 file: catalog 1, page tree 2, one page and the objects added."""

    def __init__(self):
        self.objs = {}
        self.next = 4

    def add(self, body):
        num = self.next
        self.next += 1
        self.objs[num] = body if isinstance(body, bytes) else body.encode('latin-1')
        return num

    def stream(self, data, entries=''):
        if isinstance(data, str):
            data = data.encode('latin-1')
        return self.add(b'<< /Length %d %s >>\nstream\n' % (len(data), entries.encode())
                        + data + b'\nendstream')

    def form(self, bbox, content, resources='', extra=''):
        return self.stream(content, '/Type /XObject /Subtype /Form /BBox [%s]%s%s' % (
            bbox, ' /Resources ' + resources if resources else '', extra))

    def write(self, name, page):
        self.objs[1] = b'<< /Type /Catalog /Pages 2 0 R >>'
        self.objs[2] = b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>'
        self.objs[3] = page.encode('latin-1')
        out = bytearray(b'%PDF-1.3\n%\xe2\xe3\xcf\xd3\n')
        offsets = {}
        for num in sorted(self.objs):
            offsets[num] = len(out)
            out += b'%d 0 obj\n' % num + self.objs[num] + b'\nendobj\n'
        xref = len(out)
        size = max(self.objs) + 1
        out += b'xref\n0 %d\n0000000000 65535 f \n' % size
        for num in range(1, size):
            out += b'%010d 00000 n \n' % offsets[num]
        out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (size, xref)
        with open(os.path.join(HERE, name), 'wb') as f:
            f.write(out)


def make_annots():
    pdf = Pdf()
    helv = pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>')
    # The same font without /Type, as some producers write it.
    helv_untyped = pdf.add('<< /Subtype /Type1 /BaseFont /Helvetica >>')
    content = pdf.stream('BT /F1 12 Tf 72 720 Td (Page text at the top) Tj ET\n'
                         'BT /F1 12 Tf 72 600 Td (Page text further down) Tj ET\n')
    annots = []

    def annot(entries):
        annots.append('%d 0 R' % pdf.add('<< /Type /Annot %s >>' % entries))

    free_text = pdf.form('0 0 228 20', 'BT /Helv 12 Tf 2 5 Td (A free text note) Tj ET',
                         '<< /Font << /Helv << /Subtype /Type1 /BaseFont /Helvetica >> >> >>')
    annot('/Subtype /FreeText /Rect [72 660 300 680] /Contents (A free text note) '
          '/DA (/Helv 12 Tf 0 g) /AP << /N %d 0 R >>' % free_text)
    # A 4 x 2 RGB image: red, green, blue, white over black, gray, yellow, cyan.
    pixels = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255,
                    0, 0, 0, 128, 128, 128, 255, 255, 0, 0, 255, 255])
    image = pdf.stream(pixels, '/Type /XObject /Subtype /Image /Width 4 /Height 2 '
                       '/BitsPerComponent 8 /ColorSpace /DeviceRGB')
    # Box 50 x 25 drawn into a rectangle 100 x 50.
    stamp = pdf.form('0 0 50 25', 'q 50 0 0 12 0 13 cm /Im Do Q\n'
                     'BT /F 6 Tf 3 4 Td (APPROVED) Tj ET',
                     '<< /XObject << /Im %d 0 R >> /Font << /F %d 0 R >> >>' % (image, helv_untyped))
    annot('/Subtype /Stamp /Rect [400 690 500 740] /Name /Approved /AP << /N %d 0 R >>' % stamp)
    on = pdf.form('0 0 120 14', 'BT /F 12 Tf 2 3 Td ([X] on) Tj ET',
                  '<< /Font << /F %d 0 R >> >>' % helv)
    off = pdf.form('0 0 120 14', 'BT /F 12 Tf 2 3 Td ([ ] off) Tj ET',
                   '<< /Font << /F %d 0 R >> >>' % helv)
    states = '<< /N << /Yes %d 0 R /Off %d 0 R >> >>' % (on, off)
    annot('/Subtype /Widget /FT /Btn /T (first) /V /Yes /AS /Yes /Rect [72 630 192 644] /AP %s'
          % states)
    annot('/Subtype /Widget /FT /Btn /T (second) /V /Off /AS /Off /Rect [300 630 420 644] /AP %s'
          % states)
    hidden = pdf.form('0 0 100 14', 'BT /F 12 Tf 2 3 Td (HIDDEN) Tj ET',
                      '<< /Font << /F %d 0 R >> >>' % helv)
    annot('/Subtype /Widget /F 2 /Rect [72 560 172 574] /AP << /N %d 0 R >>' % hidden)
    annot('/Subtype /Widget /F 32 /Rect [72 540 172 554] /AP << /N %d 0 R >>' % hidden)
    annot('/Subtype /Link /Rect [72 716 200 732] /Border [0 0 0] /A << /S /URI /URI (http://example.com/) >>')
    annot('/Subtype /Popup /Rect [300 500 400 560] /Open false')
    annots.append('7')
    pdf.write('annots.pdf',
              '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << '
              '/F1 %d 0 R >> >> /Contents %d 0 R /Annots [%s] >>' % (helv, content, ' '.join(annots)))


make_form()
make_annots()
with open(os.path.join(HERE, 'annots.vellixrc'), 'w') as f:
    f.write('# Annotations drawn after each page\ndrawAnnotations yes\n')
