#!/usr/bin/python3
"""Makes the font-program fixtures of this folder (run with /usr/bin/python3).

nimbusroman-subset.cff: the CFF (Type 1C) program that ghostscript's ps2pdf
embeds, at PDF 1.3, for the text "Hello, World! AB\\351" set in
NimbusRoman-Regular: a subset with a custom charset and a custom encoding
(code 0xE9 is Oslash, as in StandardEncoding).
nimbusroman-subset.txt: what fontTools reads from it (name, then one
"code name" line per encoded code), the expected result of the reader.
"""
import io
import os
import subprocess
import tempfile

from fontTools.cffLib import CFFFontSet
from pypdf import PdfReader

HERE = os.path.dirname(os.path.abspath(__file__))

PS = b"""%!PS
/NimbusRoman-Regular findfont 24 scalefont setfont
72 700 moveto (Hello, World! AB\\351) show
showpage
"""


def main():
    with tempfile.TemporaryDirectory() as tmp:
        ps = os.path.join(tmp, 't.ps')
        pdf = os.path.join(tmp, 't.pdf')
        with open(ps, 'wb') as f:
            f.write(PS)
        subprocess.run(['ps2pdf', '-dCompatibilityLevel=1.3', '-dEmbedAllFonts=true', ps, pdf],
                       check=True)
        reader = PdfReader(pdf)
        fonts = reader.pages[0]['/Resources']['/Font']
        (font,) = [f.get_object() for f in fonts.values()]
        prog = font['/FontDescriptor'].get_object()['/FontFile3'].get_object()
        assert prog['/Subtype'] == '/Type1C'
        data = prog.get_data()
    with open(os.path.join(HERE, 'nimbusroman-subset.cff'), 'wb') as f:
        f.write(data)

    fs = CFFFontSet()
    fs.decompile(io.BytesIO(data), None)
    top = fs[fs.fontNames[0]]
    lines = [fs.fontNames[0]]
    lines += ['%d %s' % (c, n) for c, n in enumerate(top.Encoding) if n != '.notdef']
    with open(os.path.join(HERE, 'nimbusroman-subset.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
