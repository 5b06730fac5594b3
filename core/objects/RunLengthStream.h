#ifndef RUNLENGTHSTREAM_H
#define RUNLENGTHSTREAM_H

#include "Stream.h"

// The RunLengthDecode filter: a length byte 0-127 is followed by that many
// plus one literal bytes, 129-255 by one byte repeated 257 - length times;
// 128 ends the data. Owns its source.
class RunLengthStream : public FilterStream {
public:
  // Takes ownership of str.
  explicit RunLengthStream(Stream *str);
  FilterKind getKind() override { return filterRunLength; }
  void reset() override;
  int getChar() override { return (bufPtr < bufEnd || fillBuf()) ? *bufPtr++ : EOF; }
  int lookChar() override { return (bufPtr < bufEnd || fillBuf()) ? *bufPtr : EOF; }
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gTrue); }

private:
  GBool fillBuf();

  Guchar buf[128];
  Guchar *bufPtr;
  Guchar *bufEnd;
  GBool eof;
};

#endif
