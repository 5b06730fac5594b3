#!/usr/bin/python3
"""Makes the reading-layout fixtures of this folder with python3-reportlab:

    /usr/bin/python3 tests/data/text/make_reading_fixtures.py

Each page has a title across the page, paragraphs flowed down its columns,
a figure (a grey box, no text) across the page with a caption under it,
and more paragraphs flowed down the columns below the figure; paragraphs
start with their number in brackets, so the reading order can be checked:

  reading-one-column.pdf     one column, ragged right;
  reading-two-columns.pdf    two justified columns, 18 pt gutter;
  reading-three-columns.pdf  three justified columns, 12 pt gutter (less
                             than a line height: the physical layout
                             merges the columns' lines into one);
  reading-table.pdf          a heading, a paragraph and a table of five
                             columns whose rows must stay rows.

reading-*.txt is what scrivlet writes for each with "textLayout reading"
(reading.vellixrc), checked by eye. bench/reading_order.py uses
column_page() to make pages of known word order.
"""

import os

from reportlab import rl_config
from reportlab.lib import colors
from reportlab.lib.pagesizes import letter
from reportlab.lib.utils import simpleSplit
from reportlab.pdfgen import canvas
from reportlab.platypus import Table, TableStyle

rl_config.useA85 = 0

HERE = os.path.dirname(os.path.abspath(__file__))

FONT = 'Times-Roman'
SIZE = 10
LEADING = 12
PARA_GAP = 6
MARGIN = 54

SENTENCES = [
    "The ferry leaves the north pier at seven and reaches the island an hour later.",
    "In winter the crossing is often cancelled, and the island keeps a store of flour.",
    "Most of the houses stand along one street that climbs from the harbour to the church.",
    "The school has eleven pupils this year and one teacher who also runs the library.",
    "Sheep graze on the western slopes, where the grass grows thin over the rock.",
    "Fishing boats go out before dawn and come back with crab, lobster and mackerel.",
    "A small museum in the old customs house shows nets, lamps and a model of the lighthouse.",
    "Visitors are asked to keep to the paths, since the cliffs are nesting grounds in spring.",
    "The lighthouse was built in 1868 and has been worked by machines since 1994.",
    "Water comes from two wells and a cistern that fills from the church roof.",
    "The island council meets once a month in the hall behind the shop.",
    "Every August there is a regatta, and boats come from the mainland to race.",
]


def paragraphs(count, first=1, sentences=3):
    """count paragraphs numbered from first, each of a few sentences."""
    out = []
    for i in range(count):
        n = first + i
        body = ' '.join(SENTENCES[(n * 5 + k) % len(SENTENCES)] for k in range(sentences))
        out.append('[%d] %s' % (n, body))
    return out


def draw_line(c, x, y, words, width, justify):
    """One line of words at (x, y); justified lines spread the spare width
    over their spaces."""
    text = ' '.join(words)
    t = c.beginText(x, y)
    t.setFont(FONT, SIZE)
    if justify and len(words) > 1:
        spare = width - c.stringWidth(text, FONT, SIZE)
        t.setWordSpace(spare / (len(words) - 1))
    t.textOut(text)
    c.drawText(t)


def flow(c, paras, x0, width, ncols, gutter, ytop, ybottom, justify, drawn=None):
    """Draws paragraphs down ncols columns between ytop and ybottom (baseline
    positions); returns the words that did not fit, as paragraphs. The words
    drawn are appended to drawn, in their order."""
    colw = (width - (ncols - 1) * gutter) / ncols
    lines = []  # (words, last line of its paragraph)
    for p in paras:
        wrapped = simpleSplit(p, FONT, SIZE, colw)
        for k, line in enumerate(wrapped):
            lines.append((line.split(), k == len(wrapped) - 1))
    col, y = 0, ytop
    i = 0
    while i < len(lines) and col < ncols:
        if y < ybottom:
            col, y = col + 1, ytop
            continue
        words, last = lines[i]
        draw_line(c, x0 + col * (colw + gutter), y, words, colw, justify and not last)
        if drawn is not None:
            drawn += words
        y -= LEADING + (PARA_GAP if last else 0)
        i += 1
    rest, cur = [], []
    for words, last in lines[i:]:
        cur += words
        if last:
            rest.append(' '.join(cur))
            cur = []
    if cur:
        rest.append(' '.join(cur))
    return rest


def column_page(c, title, upper, caption, lower, ncols, gutter, justify, drawn=None):
    """A page: title, paragraphs upper in ncols columns, a figure across the
    page with its caption, paragraphs lower below it. Returns what did not
    fit; the words of the page are appended to drawn in reading order."""
    w, h = letter
    width = w - 2 * MARGIN
    c.setFont('Helvetica-Bold', 16)
    c.drawCentredString(w / 2, h - MARGIN - 16, title)
    if drawn is not None:
        drawn += title.split()
    fig_top = h / 2 + 40
    rest = flow(c, upper, MARGIN, width, ncols, gutter, h - MARGIN - 50, fig_top + 14, justify,
                drawn)
    c.setFillColor(colors.lightgrey)
    c.rect(MARGIN + width / 4, fig_top - 90, width / 2, 90, stroke=0, fill=1)
    c.setFillColor(colors.black)
    c.setFont('Helvetica-Oblique', 9)
    for k, line in enumerate(simpleSplit(caption, 'Helvetica-Oblique', 9, width * 0.8)):
        c.drawCentredString(w / 2, fig_top - 104 - 11 * k, line)
        if drawn is not None:
            drawn += line.split()
    rest += lower
    return flow(c, rest, MARGIN, width, ncols, gutter, fig_top - 140, MARGIN, justify, drawn)


CAPTION = ("Figure 1. The island from the ferry, with the harbour on the left and "
           "the lighthouse on the far headland.")


def new_canvas(path):
    """A PDF 1.3 canvas; the grey fill would raise the version to 1.4
    without writing anything of PDF 1.4: that bump is off."""
    c = canvas.Canvas(path, pagesize=letter, invariant=1, pdfVersion=(1, 3))
    c._doc.ensureMinPdfVersion = lambda *keys: None
    return c


def columns_document(name, ncols, gutter, justify, count):
    """count paragraphs: more than fit above the figure, so that they fill
    every column there and go on below it."""
    path = os.path.join(HERE, name)
    c = new_canvas(path)
    left = column_page(c, 'The Island in %d Column%s' % (ncols, 's' if ncols > 1 else ''),
                       paragraphs(count), CAPTION, [], ncols, gutter, justify)
    assert not left, 'text left over on %s' % name
    c.showPage()
    c.save()


def table_document():
    path = os.path.join(HERE, 'reading-table.pdf')
    c = new_canvas(path)
    w, h = letter
    c.setFont('Helvetica-Bold', 14)
    c.drawString(MARGIN, h - MARGIN - 14, 'Ferry timetable')
    flow(c, paragraphs(1), MARGIN, w - 2 * MARGIN, 1, 0, h - MARGIN - 40, h - 200, False)
    data = [['Day', 'Leaves pier', 'Arrives', 'Returns', 'Fare'],
            ['Monday', '07:00', '08:05', '16:30', '12.50'],
            ['Tuesday', '07:00', '08:05', '16:30', '12.50'],
            ['Wednesday', '09:15', '10:20', '17:45', '14.00'],
            ['Thursday', '07:00', '08:05', '16:30', '12.50'],
            ['Saturday', '10:00', '11:05', '18:00', '16.00'],
            ['Sunday', 'no crossing', '', '', '']]
    t = Table(data, colWidths=[90, 90, 70, 70, 60])
    t.setStyle(TableStyle([('FONT', (0, 0), (-1, -1), 'Helvetica', 10),
                           ('FONT', (0, 0), (-1, 0), 'Helvetica-Bold', 10),
                           ('GRID', (0, 0), (-1, -1), 0.5, colors.grey)]))
    tw, th = t.wrapOn(c, w, h)
    t.drawOn(c, MARGIN, h - 230 - th)
    c.showPage()
    c.save()


if __name__ == '__main__':
    columns_document('reading-one-column.pdf', 1, 0, False, 8)
    columns_document('reading-two-columns.pdf', 2, 18, True, 13)
    columns_document('reading-three-columns.pdf', 3, 12, True, 15)
    table_document()
