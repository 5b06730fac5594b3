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
  int getChar() override {
    return (index < n || refill() != EOF) ? b[index++] : EOF;
  }
  int lookChar() override { return index < n ? b[index] : refill(); }
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gFalse); }

private:
  int refill();
  int getGroupChar();

  int c[5];   // the digits of the current group
  int b[4];   // its decoded bytes
  int index;  // next byte of b to hand out
  int n;      // bytes of b available
  GBool eof;
};

#endif
