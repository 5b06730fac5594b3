// TextString: one run of output bytes of one text-showing operation.
#include "TextString.h"

#include <cstring>

#include "TextConversion.h"
#include "TextUnicode.h"
#include "gmem.h"

//------------------------------------------------------------------------
// TextString
//------------------------------------------------------------------------


TextString::TextString(GfxState *state, GBool hexNamesA) : TextString() {
  init(state, hexNamesA);
}

TextString::TextString() {
  left = right = top = bottom = 0;
  column = 0;
  text = &textStore;
  charRight = charRightStore;
  charRightSize = (int)(sizeof(charRightStore) / sizeof(double));
  numChars = 0;
  nextYX = nextXY = nullptr;
  hexNames = vertical = gFalse;
}

void TextString::init(GfxState *state, double curX, double curY, GBool hexNamesA) {
  double *ctm = state->getCTM();
  double y = ctm[1] * curX + ctm[3] * curY + ctm[5];
  double s = state->getTransformedFontSize();
  top = y - 0.95 * s;
  bottom = top + 1.3 * s;
  left = right = 0;
  column = 0;
  text->clear();
  numChars = 0;
  nextYX = nextXY = nullptr;
  hexNames = hexNamesA;
  vertical = gFalse;
}

TextString::~TextString() {
  if (charRight != charRightStore) {
    gfree(charRight);
  }
}


void TextString::reserveCharRight(int n) {
  if (n <= charRightSize) {
    return;
  }
  // Never above maxRunBytes entries (n is at most that), so the byte size
  // stays well within an int.
  int cap = charRightSize < 8 ? 16 : 2 * charRightSize;
  if (cap > maxRunBytes) {
    cap = maxRunBytes;
  }
  if (cap < n) {
    cap = n;
  }
  if (charRight == charRightStore) {
    charRight = (double *)gmalloc(cap * (int)sizeof(double));
    memcpy(charRight, charRightStore, sizeof(charRightStore));
  } else {
    charRight = (double *)grealloc(charRight, cap * (int)sizeof(double));
  }
  charRightSize = cap;
}

void TextString::addChar(GfxState *state, double x, double /*y*/, double dx,
                         double /*dy*/, Guchar c, GBool useASCII7) {
  GfxFont *font = state->getFont();
  const char *name = font ? font->getCharName(c) : nullptr;
  char buf[maxCharBytes];
  int k = convertChar8Output(font, c, name, hexNames, useASCII7, buf);
  addBytes(x, dx, buf, k);
}

void TextString::addBytes(double x, double dx, const char *buf, int k, GBool utf8) {
  int i = text->getLength();
  if (i + k > maxRunBytes) {
    return;
  }
  if (i + k > charRightSize) {
    reserveCharRight(i + k);
  }
  if (i == 0) {
    left = x;
  }
  if (k == 1) {
    // One byte is one character in every encoding.
    text->append(buf[0]);
    charRight[i] = x + dx;
    right = x + dx;
    return;
  }
  text->append(buf, k);
  if (utf8) {
    // Text of several characters spreads the width over them; the bytes
    // of one character share its right edge.
    int n = countUTF8Chars(buf, k);
    int j = 0;
    for (int b = 0; b < k; ++b) {
      if (((Guchar)buf[b] & 0xC0) != 0x80) {
        ++j;
      }
      charRight[i + b] = x + dx * j / n;
    }
  } else {
    // A character written as several bytes spreads its width over them.
    for (int j = 1; j <= k; ++j) {
      charRight[i + j - 1] = x + dx * j / k;
    }
  }
  right = x + dx;
}

void TextString::addChar16(GfxState *state, double x, double /*y*/,
                           double dx, double /*dy*/, int c,
                           GfxFontCharSet16 charSet, TextEncoding enc, long long code) {
  char buf[maxCharBytes];
  int k = convertChar16(state->getFont(), c, code < 0 ? c : code, charSet, enc, buf);
  addBytes16(x, dx, buf, k);
}

void TextString::addBytes16(double x, double dx, const char *buf, int k) {
  int i = text->getLength();
  if (i + k > maxRunBytes) {
    return;
  }
  text->append(buf, k);
  reserveCharRight(i + k);
  if (i == 0) {
    left = x;
  }
  for (int j = 0; j < k; ++j) {
    charRight[i + j] = x + dx;
  }
  right = x + dx;
}

