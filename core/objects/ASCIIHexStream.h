#ifndef ASCIIHEXSTREAM_H
#define ASCIIHEXSTREAM_H

#include "Stream.h"

// The ASCIIHexDecode filter: pairs of hexadecimal digits, white space
// between them skipped, ended by ">". An odd last digit is completed with 0.
// Illegal digits are reported and count as 0. Owns its source.
class ASCIIHexStream : public FilterStream {
public:
  // Takes ownership of str.
  explicit ASCIIHexStream(Stream *str);
  FilterKind getKind() override { return filterASCIIHex; }
  void reset() override;
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gFalse); }

protected:
  // Decodes one byte; looked at, it stays in the buffer.
  int refill(GBool advance) override;

private:
  Guchar buf;  // the byte looked at
  GBool eof;
};

#endif
