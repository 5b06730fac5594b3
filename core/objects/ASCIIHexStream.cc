/*
 * Turns hexadecimal text into bytes one at a time, on demand; once the end is seen, eof keeps
 * refill() from reading the source again until reset().
 */
#include "ASCIIHexStream.h"

#include "Error.h"
#include "GString.h"
#include "Lexer.h"
#include "gconvert.h"

ASCIIHexStream::ASCIIHexStream(Stream *strA) : FilterStream(strA), buf(0), eof(gFalse) {}

void ASCIIHexStream::reset() {
  str->reset();
  clearBuf();
  eof = gFalse;
}

int ASCIIHexStream::refill(GBool advance) {
  if (eof) {
    return EOF;
  }
  int c1, c2;
  do {
    c1 = str->getChar();
  } while (Lexer::isSpace(c1));
  if (c1 == '>' || c1 == EOF) {
    eof = gTrue;
    return EOF;
  }
  do {
    c2 = str->getChar();
  } while (Lexer::isSpace(c2));
  // A digit left alone at the end of the data is completed with 0.
  if (c2 == '>' || c2 == EOF) {
    // This byte still goes out, and the next call returns EOF: "4>" gives 0x40, then the end.
    eof = gTrue;
    c2 = '0';
  }
  int x1 = hexDigitValue(c1);
  if (x1 < 0) {
    error(getPos(), "Illegal character <%02x> in ASCIIHex stream", c1);
    x1 = 0;
  }
  int x2 = hexDigitValue(c2);
  if (x2 < 0) {
    error(getPos(), "Illegal character <%02x> in ASCIIHex stream", c2);
    x2 = 0;
  }
  buf = (Guchar)((x1 << 4) | x2);
  // A consumed byte bypasses the buffer; a peeked one must stay there, since its digits are
  // already gone from the source.
  if (!advance) {
    bufPtr = &buf;
    bufEnd = &buf + 1;
  }
  return buf;
}

GString *ASCIIHexStream::getPSFilter(const char *indent) {
  GString *s = str->getPSFilter(indent);
  // The source's filters come first in the text, as they are applied first; null is passed on.
  if (s) {
    s->append(indent)->append("/ASCIIHexDecode filter\n");
  }
  return s;
}
