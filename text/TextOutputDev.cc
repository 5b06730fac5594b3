// TextOutputDev: the text device. Characters reported one by one in
// content-stream order go to the page's runs (TextPage), which lay them out
// in lines at the end of the page. The device owns its page and, unless it
// writes to stdout, its file.
#include "TextOutputDev.h"

#include <cerrno>
#include <cstring>

#include "Error.h"
#include "TextConversion.h"
#include "gmem.h"

//------------------------------------------------------------------------
// TextOutputDev
//------------------------------------------------------------------------

TextOutputDev::TextOutputDev(const char *fileName, GBool useASCII7,
                             GBool rawOrderA)
    : TextOutputDev(fileName, useASCII7 ? textEncodingASCII7 : textEncodingLatin1,
                    rawOrderA) {}

TextOutputDev::TextOutputDev(const char *fileName, TextEncoding enc,
                             GBool rawOrderA, TextLayout layout) {
  ok = gTrue;
  ownsFile = gFalse;
  failed = gFalse;
  outName = new GString(fileName);
  hexNames = gFalse;
  for (int i = 0; i < hexNamesCacheSize; ++i) {
    hexNamesSerial[i] = -1;
    hexNamesFlag[i] = gFalse;
  }
  rawOrder = rawOrderA;
  page = nullptr;
  if (!strcmp(fileName, "-")) {
    outFile = stdout;
  } else if ((outFile = fopen(fileName, "w"))) {
    ownsFile = gTrue;
  } else {
    error(-1, "Couldn't open text file '%s': %s", fileName, strerror(errno));
    ok = gFalse;
    return;
  }
  page = new TextPage(enc, rawOrder, layout);
}

TextOutputDev::TextOutputDev(FILE *file, const char *name, TextEncoding enc, GBool rawOrderA,
                             TextLayout layout) {
  ok = gTrue;
  ownsFile = gFalse;
  failed = gFalse;
  outName = new GString(name);
  hexNames = gFalse;
  for (int i = 0; i < hexNamesCacheSize; ++i) {
    hexNamesSerial[i] = -1;
    hexNamesFlag[i] = gFalse;
  }
  rawOrder = rawOrderA;
  outFile = file;
  page = new TextPage(enc, rawOrder, layout);
}

TextOutputDev::~TextOutputDev() {
  close();
  delete page;
  delete outName;
}

GBool TextOutputDev::close() {
  if (outFile) {
    GBool flushed = fflush(outFile) == 0 && !ferror(outFile);
    int err = errno;
    if (!flushed) {
      reportWriteError(err);
    }
    if (ownsFile && fclose(outFile) != 0) {
      reportWriteError(errno);
    }
    outFile = nullptr;
  }
  return ok && !failed;
}

void TextOutputDev::reportWriteError(int err) {
  if (!failed) {
    error(-1, "Couldn't write text file '%s': %s", outName->getCString(),
          strerror(err ? err : EIO));
    failed = gTrue;
  }
}

void TextOutputDev::startPage(int /*pageNum*/, GfxState * /*state*/) {
  if (page) {
    page->clear();
  }
}

void TextOutputDev::endPage() {
  if (!page) {
    return;
  }
  page->coalesce();
  if (outFile && !failed) {
    page->dump(outFile);
    fputs("\n\f\n\n", outFile);
    // The stream keeps its error once a write has failed; errno holds the
    // reason of the last failed write, since only writes were made since.
    if (ferror(outFile)) {
      reportWriteError(errno);
    }
  }
}

void TextOutputDev::writePageText(const char *text, size_t len) {
  if (outFile && !failed) {
    fwrite(text, 1, len, outFile);
    if (ferror(outFile)) {
      reportWriteError(errno);
    }
  }
}

void TextOutputDev::updateFont(GfxState *state) {
  // The page tells fonts apart by serial number, so its conversions stay
  // valid for a font that is set again.
  hexNames = gFalse;
  GfxFont *font = state->getFont();
  if (!font || font->is16Bit()) {
    return;
  }
  // Text objects set the same font again and again: it is looked at once.
  // Fonts with one serial have the same glyph names: each is looked at
  // once while it stays in the table.
  int slot = (int)(font->getSerial() & (hexNamesCacheSize - 1));
  if (font->getSerial() == hexNamesSerial[slot]) {
    hexNames = hexNamesFlag[slot];
    return;
  }
  for (int code = 0; code < 256; ++code) {
    const char *name = font->getCharName(code);
    if (name && (name[0] == 'B' || name[0] == 'C' || name[0] == 'G') && name[1] &&
        name[2] && !name[3] && (isHexLetter(name[1]) || isHexLetter(name[2]))) {
      hexNames = gTrue;
      break;
    }
  }
  hexNamesSerial[slot] = font->getSerial();
  hexNamesFlag[slot] = hexNames;
}

void TextOutputDev::beginString(GfxState *state, GString *s) {
  if (page) {
    page->beginString(state, s, hexNames);
  }
}

void TextOutputDev::endString(GfxState * /*state*/) {
  if (page) {
    page->endString();
  }
}

void TextOutputDev::drawChar(GfxState *state, double x, double y, double dx,
                             double dy, Guchar c) {
  if (page) {
    page->addChar(state, x, y, dx, dy, c);
  }
}

void TextOutputDev::drawChars(GfxState *state, const TextGlyph *glyphs, int n, double riseX,
                              double riseY) {
  if (page && n > 0) {
    page->addChars(state, glyphs, n, riseX, riseY);
  }
}

void TextOutputDev::drawChar16(GfxState *state, double x, double y, double dx,
                               double dy, int c) {
  if (page) {
    GfxFont *font = state->getFont();
    page->addChar16(state, x, y, dx, dy, c,
                    font ? font->getCharSet16() : charSetAdobeJapan12);
  }
}

void TextOutputDev::drawChar16Code(GfxState *state, double x, double y, double dx, double dy,
                                   int c, Guint code) {
  if (page) {
    GfxFont *font = state->getFont();
    page->addChar16(state, x, y, dx, dy, c, font ? font->getCharSet16() : charSetAdobeJapan12,
                    (long long)code);
  }
}

// ---- text file name ----

GString *makeTextFileName(GString *fileName) {
  int n = fileName->getLength();
  if (n >= 4) {
    const char *p = fileName->getCString() + n - 4;
    if (!strcmp(p, ".pdf") || !strcmp(p, ".PDF")) {
      return (new GString(fileName->getCString(), n - 4))->append(".txt");
    }
  }
  return fileName->copy()->append(".txt");
}

