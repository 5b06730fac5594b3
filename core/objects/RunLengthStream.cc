/*
 * Expands run-length data one run per refill into buf, which the inherited buffer pointers then
 * expose, until an end marker or exhausted source sets eof, which holds until reset.
 */
#include "RunLengthStream.h"

#include <cstring>

#include "Error.h"
#include "GString.h"

RunLengthStream::RunLengthStream(Stream *strA)
    : FilterStream(strA), buf(), eof(gFalse) {}

void RunLengthStream::reset() {
  str->reset();
  clearBuf();
  eof = gFalse;
}

int RunLengthStream::refill(GBool advance) {
  // Keeps later calls from reading source bytes beyond the end marker as new runs.
  if (eof) {
    return EOF;
  }
  int len = str->getChar();
  if (len == 0x80 || len == EOF) {
    eof = gTrue;
    return EOF;
  }
  // Bytes missing at the end of the source read as 0xff.
  int count;
  if (len < 0x80) {
    count = len + 1;
    for (int i = 0; i < count; ++i) {
      int ch = str->getChar();
      buf[i] = ch == EOF ? 0xff : (Guchar)ch;
    }
  } else {
    // 0x81 gives 128 copies, exactly filling buf; 0xff gives 2.
    count = 0x101 - len;
    int ch = str->getChar();
    memset(buf, ch == EOF ? 0xff : ch, count);
  }
  bufPtr = buf;
  bufEnd = buf + count;
  return advance ? *bufPtr++ : *bufPtr;
}

GString *RunLengthStream::getPSFilter(const char *indent) {
  GString *s = str->getPSFilter(indent);
  // A null from the source is passed on unchanged.
  if (s) {
    s->append(indent)->append("/RunLengthDecode filter\n");
  }
  return s;
}
