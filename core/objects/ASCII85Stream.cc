#include "ASCII85Stream.h"

#include "Error.h"
#include "GString.h"

ASCII85Stream::ASCII85Stream(Stream *strA) : FilterStream(strA), c(), b(), eof(gFalse) {}

void ASCII85Stream::reset() {
  str->reset();
  clearBuf();
  eof = gFalse;
}

// Line ends may fall anywhere in the data; every other byte is a digit.
int ASCII85Stream::getGroupChar() {
  int ch;
  do {
    ch = str->getChar();
  } while (ch == '\r' || ch == '\n');
  return ch;
}

int ASCII85Stream::refill(GBool advance) {
  if (eof) {
    return EOF;
  }
  int n = decodeGroup();
  if (n == 0) {
    return EOF;
  }
  bufPtr = b;
  bufEnd = b + n;
  return advance ? *bufPtr++ : *bufPtr;
}

// The next group's bytes into b; their number (0 at the end).
int ASCII85Stream::decodeGroup() {
  c[0] = getGroupChar();
  if (c[0] == '~' || c[0] == EOF) {
    eof = gTrue;
    return 0;
  }
  if (c[0] == 'z') {
    b[0] = b[1] = b[2] = b[3] = 0;
    return 4;
  }
  int k;
  for (k = 1; k < 5; ++k) {
    c[k] = getGroupChar();
    if (c[k] == '~' || c[k] == EOF) {
      break;
    }
  }
  // A short last group of k digits gives k - 1 bytes: the missing digits
  // count as "u", the largest, so that the kept bytes come out right.
  if (k < 5) {
    for (int i = k; i < 5; ++i) {
      c[i] = 'u';
    }
    eof = gTrue;
  }
  // Digits outside "!".."u" are not refused; unsigned arithmetic wraps.
  Guint t = 0;
  for (int i = 0; i < 5; ++i) {
    t = t * 85 + (Guint)(c[i] - 33);
  }
  for (int i = 3; i >= 0; --i) {
    b[i] = (Guchar)(t & 0xff);
    t >>= 8;
  }
  return k - 1;
}

GString *ASCII85Stream::getPSFilter(const char *indent) {
  GString *s = str->getPSFilter(indent);
  if (s) {
    s->append(indent)->append("/ASCII85Decode filter\n");
  }
  return s;
}
