#!/usr/bin/python3
"""Makes the real-producer regression documents of this folder.

    /usr/bin/python3 tests/data/regression/make_regression.py [FONTDIR]

FONTDIR holds the URW base-35 Type 1 fonts (default: Debian's
/usr/share/fonts/type1/urw-base35). Needs python3-reportlab and ghostscript
(ps2pdf). All documents are PDF 1.3:

  rl-report.pdf   reportlab platypus: headings, paragraphs, a list and a
                  table in the standard fonts (not embedded), 3 pages;
  rl-columns.pdf  reportlab canvas: two columns per page in an embedded
                  Type 1 font (NimbusRoman-Regular), 2 pages;
  gs-letter.pdf   ghostscript from PostScript: a letter with justified lines
                  (widthshow), a right-aligned table, embedded CFF fonts;
  gs-manual.pdf   ghostscript from PostScript: a 12-page manual in several
                  fonts, with kerned words (ashow), a two-column page,
                  Latin-1 accented words and page footers.

The expected text of each (NAME.txt) is what scrivlet writes for it, checked
by eye to read as the document's text in reading order; rl-columns-reading.txt
is what it writes for rl-columns.pdf with "textLayout reading".
"""

import os
import subprocess
import sys
import tempfile

from reportlab import rl_config
from reportlab.lib import colors
from reportlab.lib.pagesizes import A4, letter
from reportlab.lib.styles import getSampleStyleSheet
from reportlab.lib.units import cm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfgen import canvas
from reportlab.platypus import (ListFlowable, ListItem, Paragraph, SimpleDocTemplate,
                                Spacer, Table, TableStyle)

# Content streams as plain FlateDecode (reportlab's default wraps them in
# ASCII85Decode as well).
rl_config.useA85 = 0

HERE = os.path.dirname(os.path.abspath(__file__))
FONTDIR = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/fonts/type1/urw-base35'

REPORT_PARAS = [
    "The survey of the lower river began in March, when the water was still high "
    "after the winter rains. Each team walked a stretch of two kilometres, noted "
    "every outfall, and took a sample at the first bend below it.",
    "Results were mixed. Most samples met the standard for bathing water, but three "
    "sites below the old mill showed nitrate levels well above the limit. The mill "
    "itself has been closed since 1987; the source is more likely the farmland to "
    "the north, where the drains run straight into the stream.",
    "We thank the caf\u00e9 at Weir Lane for the use of its back room, and the "
    "volunteers \u2014 some of whom came from as far as Z\u00fcrich \u2014 for "
    "their patience in the rain.",
]

REPORT_PARAS_2 = [
    "The committee proposes a second season of sampling, this time at fixed points, "
    "so that the figures of one month can be compared with those of the next. A "
    "fixed point is marked with a numbered post; the post carries a small plate "
    "with the date of its first sample.",
    "Funding for the posts has been promised by the parish council. The cost of the "
    "laboratory work is the larger item: at \u00a312 a sample, a season of forty "
    "points sampled monthly comes to a little under six thousand pounds.",
    "Volunteers who took part this year will be asked first. New members are "
    "welcome and will be paired with someone who knows the river; no experience is "
    "needed, only boots and a willingness to get wet.",
]


class Canvas13(canvas.Canvas):
    """A PDF 1.3 canvas for the document template, which does not pass the
    version on. Its styles set an opaque fill alpha, which would raise the
    version to 1.4 without writing anything of PDF 1.4: that bump is off."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, pdfVersion=(1, 3), **kwargs)
        self._doc.ensureMinPdfVersion = lambda *keys: None


def report():
    path = os.path.join(HERE, 'rl-report.pdf')
    doc = SimpleDocTemplate(path, pagesize=A4, title='River survey', author='Survey team',
                            invariant=1)
    ss = getSampleStyleSheet()
    story = [Paragraph('River Survey 2024', ss['Title']),
             Paragraph('1. How the survey was done', ss['Heading2'])]
    for p in REPORT_PARAS:
        story += [Paragraph(p, ss['BodyText']), Spacer(1, 6)]
    story.append(Paragraph('2. Findings by site', ss['Heading2']))
    data = [['Site', 'Nitrate (mg/l)', 'Bacteria', 'Verdict'],
            ['Weir Lane', '8.2', 'low', 'good'],
            ['Old Mill', '31.5', 'medium', 'poor'],
            ['Mill Bend', '27.0', 'medium', 'poor'],
            ['Church Ford', '12.9', 'low', 'good'],
            ['North Drain', '44.1', 'high', 'poor']]
    t = Table(data, colWidths=[4 * cm, 3.5 * cm, 3 * cm, 3 * cm])
    t.setStyle(TableStyle([('FONT', (0, 0), (-1, 0), 'Helvetica-Bold'),
                           ('GRID', (0, 0), (-1, -1), 0.5, colors.grey),
                           ('ALIGN', (1, 1), (1, -1), 'RIGHT')]))
    story += [t, Spacer(1, 12)]
    story.append(Paragraph('3. What we ask for', ss['Heading2']))
    items = ['posts at forty fixed points;', 'monthly samples from April to October;',
             'a short report after each month, posted at the library.']
    story.append(ListFlowable([ListItem(Paragraph(i, ss['BodyText'])) for i in items],
                              bulletType='bullet'))
    for i in range(3):
        story.append(Paragraph('%d. Season plan, part %d' % (4 + i, i + 1), ss['Heading2']))
        for p in REPORT_PARAS_2:
            story += [Paragraph(p, ss['BodyText']), Spacer(1, 6)]
    story.append(Paragraph('Printed in <font face="Courier">Courier</font> for the '
                           'archive: <i>fin</i>.', ss['BodyText']))
    doc.build(story, canvasmaker=Canvas13)


COLUMN_TEXT = (
    "Bees visit the lime trees in July, when the flowers open in the early morning. "
    "A strong colony can bring in two kilograms of nectar on a good day, and the "
    "honey from limes is pale, with a faint taste of mint. Keepers who move their "
    "hives to the avenue in town do so at night, when the bees are all at home. "
    "The move takes an hour; the bees need a day to learn the new place. After "
    "that they fly as far as three kilometres, though most of the work is done "
    "within one. In a wet summer the flowers give little, and the colony eats "
    "what it stored in spring. Then the keeper must feed it before the autumn, "
    "or it will not live through the winter."
)


def wrap(text, font, size, width):
    lines, cur = [], ''
    for word in text.split():
        trial = (cur + ' ' + word).strip()
        if pdfmetrics.stringWidth(trial, font, size) > width and cur:
            lines.append(cur)
            cur = word
        else:
            cur = trial
    if cur:
        lines.append(cur)
    return lines


def columns():
    afm = os.path.join(FONTDIR, 'NimbusRoman-Regular.afm')
    # reportlab embeds PFB files only (the base-35 folder has PFA-like .t1).
    pfb = os.path.join(FONTDIR, 'NimbusRoman-Regular.pfb')
    if not os.path.exists(pfb):
        pfb = os.path.join('/usr/share/fonts/X11/Type1', 'NimbusRoman-Regular.pfb')
    face = pdfmetrics.EmbeddedType1Face(afm, pfb)
    pdfmetrics.registerTypeFace(face)
    pdfmetrics.registerFont(pdfmetrics.Font('NimbusRoman', face.name, 'WinAnsiEncoding'))
    path = os.path.join(HERE, 'rl-columns.pdf')
    c = canvas.Canvas(path, pagesize=letter, invariant=1, pdfVersion=(1, 3))
    w, h = letter
    colw = (w - 3 * 72) / 2
    for page in range(2):
        c.setFont('NimbusRoman', 16)
        c.drawString(72, h - 72, 'Notes on the lime avenue, part %d' % (page + 1))
        c.setFont('NimbusRoman', 10.5)
        lines = wrap(COLUMN_TEXT, 'NimbusRoman', 10.5, colw)
        half = (len(lines) + 1) // 2
        for col, chunk in enumerate((lines[:half], lines[half:])):
            x = 72 + col * (colw + 72)
            y = h - 110
            for line in chunk:
                c.drawString(x, y, line)
                y -= 13
        c.setFont('NimbusRoman', 9)
        c.drawCentredString(w / 2, 40, '\u2013 %d \u2013' % (page + 1))
        c.showPage()
    c.save()


PS_PROLOG = r"""%!PS-Adobe-3.0
%%Pages: (atend)
/F { findfont exch scalefont setfont } bind def
/L { moveto show } bind def
% Justify a line to a width: spread the spare room over the spaces.
/J { % string width x y
  moveto 1 index stringwidth pop sub
  1 index 0 exch { 32 eq { 1 add } if } forall
  dup 0 gt { div } { pop pop 0 } ifelse
  0 32 4 -1 roll widthshow } bind def
% Right-align a string at x.
/R { % string x y
  moveto dup stringwidth pop neg 0 rmoveto show } bind def
"""

LETTER_LINES = [
    "Thank you for your letter of the fourth, and for the photographs of the",
    "bridge. We have looked at them with the engineer, who agrees that the",
    "crack in the second arch is old and has not grown since the last survey.",
    "She suggests that we fit two tell-tales across it this winter, so that",
    "any movement will show at once, and look again in the spring.",
]


def ps_string(s):
    return '(' + s.replace('\\', '\\\\').replace('(', '\\(').replace(')', '\\)') + ')'


def gs_letter():
    ps = [PS_PROLOG, '%%Page: 1 1',
          '12 /Helvetica-Bold F (Bridge Trust) 72 720 L',
          '9 /Helvetica F (12 Quay Street, Riverton) 72 708 L',
          '11 /Times-Roman F (17 November 2024) 540 680 R',
          '11 /Times-Roman F (Dear Mrs Okafor,) 72 640 L']
    y = 616
    for i, line in enumerate(LETTER_LINES):
        if i == len(LETTER_LINES) - 1:
            ps.append('%s 72 %d L' % (ps_string(line), y))
        else:
            ps.append('%s 468 72 %d J' % (ps_string(line), y))
        y -= 14
    y -= 14
    ps.append('11 /Times-Bold F (Costs so far) 72 %d L' % y)
    rows = [('Survey of the arches', '1,240.00'), ('Photographs and prints', '86.50'),
            ('Tell-tales (two)', '40.00'), ('Total', '1,366.50')]
    for name, amount in rows:
        y -= 14
        ps.append('11 /Times-Roman F %s 90 %d L %s 400 %d R' % (ps_string(name), y,
                                                               ps_string(amount), y))
    y -= 28
    ps.append('11 /Times-Roman F (Yours sincerely,) 72 %d L' % y)
    ps.append('11 /Times-Italic F (Tom Ashby, Secretary) 72 %d L' % (y - 40))
    ps += ['showpage', '%%Trailer', '%%Pages: 1', '%%EOF']
    run_ps('gs-letter', '\n'.join(ps))


MANUAL_TOPICS = [
    ('Unpacking', "Lift the machine out of its box by the two handles and set it on "
     "a firm table. Keep the box: it is the safest way to send the machine back "
     "for service."),
    ('Filling the tank', "Open the lid at the back and fill the tank with cold water "
     "up to the line marked MAX. Never use warm water or water from the kettle."),
    ('First use', "Press the round button once. The light blinks while the machine "
     "warms up and stays on when it is ready, after about forty seconds."),
    ('Cleaning', "Rinse the drip tray every day. Once a month, run a full tank of "
     "water with a spoonful of citric acid through the machine, then two tanks of "
     "clean water."),
    ('Faults', "If the light blinks fast, the tank is empty or not seated. If nothing "
     "happens at all, check the plug and the switch at the side."),
]

ACCENTED = ("Caf\xe9 cr\xe8me, cr\xeape, na\xefve, fa\xe7ade, \xe0 la carte, "
            "Gr\xfc\xdfe aus M\xfcnchen, se\xf1or, \xc5ngstr\xf6m.")


def manual_page_lines(n, topic, text):
    out = ['%%%%Page: %d %d' % (n, n),
           '16 /Helvetica-Bold F (%d. %s) 72 720 L' % (n, topic),
           '10.5 /Times-Roman F']
    words = text.split()
    y = 690
    for rep in range(4):
        line, lines = '', []
        for word in words:
            trial = (line + ' ' + word).strip()
            if len(trial) > 78:
                lines.append(line)
                line = word
            else:
                line = trial
        lines.append(line)
        for i, ln in enumerate(lines):
            if i < len(lines) - 1:
                out.append('%s 468 72 %d J' % (ps_string(ln), y))
            else:
                out.append('%s 72 %d L' % (ps_string(ln), y))
            y -= 13
        y -= 13
    # A kerned caption, letters spaced out with ashow.
    out.append('9 /Helvetica F 72 %d moveto 1.5 0 (Keep these instructions) ashow' % y)
    y -= 26
    out.append('10 /Courier F (Model VX-%d, part %04d) 72 %d L' % (n, 1000 + n, y))
    out.append('8 /Times-Italic F (Page %d of 12) 306 40 moveto dup stringwidth pop 2 div '
               'neg 0 rmoveto show' % n)
    out.append('showpage')
    return out


def gs_manual():
    ps = [PS_PROLOG.replace('%%Pages: (atend)', '%%Pages: 12')]
    n = 0
    for rep in range(2):
        for topic, text in MANUAL_TOPICS:
            n += 1
            ps += manual_page_lines(n, topic, text)
    # Page 11: two columns.
    n += 1
    ps += ['%%%%Page: %d %d' % (n, n), '16 /Helvetica-Bold F (%d. Quick reference) 72 720 L' % n,
           '10 /Times-Roman F']
    left = ['Button once: on.', 'Button twice: rinse.', 'Hold three seconds: off.',
            'Light on: ready.', 'Light blinking: warming up.']
    right = ['Fast blinking: no water.', 'No light: check plug.', 'Drip tray: daily.',
             'Descale: monthly.', 'Service: every two years.']
    y = 690
    for a, b in zip(left, right):
        ps.append('%s 72 %d L %s 320 %d L' % (ps_string(a), y, ps_string(b), y))
        y -= 13
    ps.append('8 /Times-Italic F (Page %d of 12) 306 40 moveto dup stringwidth pop 2 div '
              'neg 0 rmoveto show' % n)
    ps.append('showpage')
    # Page 12: accented words in the Latin-1 fonts.
    n += 1
    ps += ['%%%%Page: %d %d' % (n, n), '16 /Helvetica-Bold F (%d. Languages) 72 720 L' % n,
           '/Times-Roman findfont dup length dict begin { 1 index /FID ne { def } { pop pop } '
           'ifelse } forall /Encoding ISOLatin1Encoding def currentdict end '
           '/Times-Latin1 exch definefont pop',
           '11 /Times-Latin1 F %s 72 690 L' % ps_string(ACCENTED),
           # Glyphs outside both encodings, shown by name: ligatures, dashes
           # and curly quotes.
           '11 /Times-Roman F 72 670 moveto (Our o) show /ffi glyphshow (ce staff ) show '
           '/fl glyphshow (oor, ) show /quotedblleft glyphshow (the best ) show '
           '/fi glyphshow (t) show /quotedblright glyphshow ( ) show /emdash glyphshow '
           '( so they say.) show',
           '8 /Times-Italic F (Page %d of 12) 306 40 moveto dup stringwidth pop 2 div '
           'neg 0 rmoveto show' % n, 'showpage', '%%EOF']
    run_ps('gs-manual', '\n'.join(ps))


def run_ps(name, text):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, name + '.ps')
        with open(src, 'w', encoding='latin-1') as f:
            f.write(text + '\n')
        # /prepress embeds every font, the standard ones included, as CFF.
        subprocess.run(['ps2pdf', '-dPDFSETTINGS=/prepress', '-dCompatibilityLevel=1.3',
                        src, os.path.join(HERE, name + '.pdf')], check=True)


if __name__ == '__main__':
    report()
    columns()
    gs_letter()
    gs_manual()
