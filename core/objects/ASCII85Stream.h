#ifndef ASCII85STREAM_H
#define ASCII85STREAM_H

#include "Stream.h"

// The ASCII85Decode filter: groups of five base-85 digits ("!" to "u") give
// four bytes, "z" four zero bytes, "~" ends the data (its ">" is left in the
// source). Line ends are skipped; nothing else is checked. Owns its source.
class ASCII85Stream : public FilterStream {
public:
  // Takes ownership of str.
  explicit ASCII85Stream(Stream *str);
  FilterKind getKind() override { return filterASCII85; }
  void reset() override;
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gFalse); }

protected:
  // Decodes the next group into b, the stream's buffer.
  int refill(GBool advance) override;

private:
  int decodeGroup();
  int getGroupChar();

  int c[5];     // the digits of the current group
  Guchar b[4];  // its decoded bytes
  GBool eof;
};

#endif
