// JPXStream: stands for the JPXDecode filter (JPEG 2000), which the system
// does not decode: it gives no bytes, and keeps its source, the JPEG 2000
// data, for the image writer to copy. Owns its source stream.
#ifndef JPXSTREAM_H
#define JPXSTREAM_H

#include "Stream.h"

class JPXStream : public FilterStream {
public:
  // Takes ownership of str.
  explicit JPXStream(Stream *strA) : FilterStream(strA) {}
  FilterKind getKind() override { return filterOther; }
  void reset() override {}
  GString *getPSFilter(const char *) override { return nullptr; }
  GBool isBinary(GBool = gTrue) override { return gTrue; }
  // The stream that feeds the filter: the undecoded JPEG 2000 data.
  Stream *getRawStream() { return str; }

protected:
  int refill(GBool) override { return EOF; }
};

#endif
