#ifndef DCTSTREAM_H
#define DCTSTREAM_H

#include "Stream.h"

// The DCTDecode filter: baseline JPEG data. Owns its source stream.
class DCTStream : public FilterStream {
public:
  // Takes ownership of str.
  explicit DCTStream(Stream *str);
  FilterKind getKind() override { return filterDCT; }
  void reset() override;
  int getChar() override { return EOF; }
  int lookChar() override { return EOF; }
  GString *getPSFilter(const char *) override { return nullptr; }
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gTrue); }
  // The stream that feeds the decoder: the undecoded JPEG data.
  Stream *getRawStream() { return str; }
};

#endif
