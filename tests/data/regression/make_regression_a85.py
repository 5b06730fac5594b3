#!/usr/bin/python3
"""Makes the reportlab regression document with reportlab's default stream
compression, content streams as /Filter [/ASCII85Decode /FlateDecode]:

    /usr/bin/python3 tests/data/regression/make_regression_a85.py

Needs python3-reportlab. The document is PDF 1.3:

  rl-a85-flate.pdf  reportlab platypus: a notice with a heading, paragraphs
                    and a small table in the standard fonts (not embedded),
                    2 pages; every content stream is one line of base-85
                    text over deflate data, ending in a short group.

The expected text (rl-a85-flate.txt) is what scrivlet writes for it, checked
by eye to read as the document's text in reading order.
"""

import os

from reportlab import rl_config
from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import getSampleStyleSheet
from reportlab.lib.units import cm
from reportlab.pdfgen import canvas
from reportlab.platypus import PageBreak, Paragraph, SimpleDocTemplate, Spacer, Table, TableStyle

# reportlab's defaults, stated so that a changed site configuration cannot
# silently drop the base-85 layer.
rl_config.useA85 = 1
rl_config.pageCompression = 1

HERE = os.path.dirname(os.path.abspath(__file__))

NOTICE_PARAS = [
    "From the first of May the reading room on the upper floor opens at nine in "
    "the morning instead of ten, and closes at six. The lending desk keeps its "
    "present hours. Readers who need a locker for the day can ask for a key at "
    "the desk; the lockers are emptied every evening.",
    "The old card catalogue has been moved to the corridor beside the map room. "
    "It is no longer brought up to date, but it still lists the pamphlets and "
    "parish papers that were never entered in the computer catalogue, so please "
    "do not take cards out of the drawers.",
    "Photocopies cost ten pence a sheet. Books printed before 1850 may not be "
    "copied on the machine at all; the staff will photograph a page for you "
    "instead, and send the picture by post or by e-mail within a week.",
]

RULES = [
    "Bags and coats stay in the lockers downstairs.",
    "Pencils only in the rare books room; no pens, no ink.",
    "Mobile telephones are switched to silent before you come in.",
    "Food and drink are allowed in the caf\u00e9 on the ground floor only.",
]


class Canvas13(canvas.Canvas):
    """A PDF 1.3 canvas for the document template, which does not pass the
    version on. Its styles set an opaque fill alpha, which would raise the
    version to 1.4 without writing anything of PDF 1.4: that bump is off."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, pdfVersion=(1, 3), **kwargs)
        self._doc.ensureMinPdfVersion = lambda *keys: None


def notice():
    path = os.path.join(HERE, 'rl-a85-flate.pdf')
    doc = SimpleDocTemplate(path, pagesize=A4, title='Library notice', author='Library staff',
                            invariant=1)
    ss = getSampleStyleSheet()
    story = [Paragraph('Town Library: Changes This Spring', ss['Title']),
             Paragraph('Opening hours', ss['Heading2'])]
    for p in NOTICE_PARAS:
        story += [Paragraph(p, ss['BodyText']), Spacer(1, 6)]
    story.append(Paragraph('New hours', ss['Heading2']))
    data = [['Room', 'Weekdays', 'Saturday'],
            ['Reading room', '9 - 18', '9 - 13'],
            ['Lending desk', '10 - 17', '10 - 12'],
            ['Map room', '14 - 17', 'closed']]
    t = Table(data, colWidths=[4 * cm, 3 * cm, 3 * cm])
    t.setStyle(TableStyle([('FONT', (0, 0), (-1, 0), 'Helvetica-Bold'),
                           ('GRID', (0, 0), (-1, -1), 0.5, colors.grey)]))
    story += [t, PageBreak(), Paragraph('House rules', ss['Heading2'])]
    for i, rule in enumerate(RULES):
        story.append(Paragraph('%d. %s' % (i + 1, rule), ss['BodyText']))
    story += [Spacer(1, 12),
              Paragraph('Thank you for helping us keep the collection safe.', ss['Italic'])]
    doc.build(story, canvasmaker=Canvas13)


if __name__ == '__main__':
    notice()
