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
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gTrue); }

protected:
  // Decodes the next run into buf, the stream's buffer.
  int refill(GBool advance) override;

private:
  Guchar buf[128];
  GBool eof;
};

#endif
