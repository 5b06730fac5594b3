// decodeCID: the character number of a code under a built-in encoding, found
// as the interpreter finds it (decodeCode16), for tests of the encodings that
// fonts build.
#ifndef TESTS_SUPPORT_DECODECID_H
#define TESTS_SUPPORT_DECODECID_H

#include "GfxFont.h"

// The character number of the code that starts with byte b0 (b1 is its
// second byte when the code has two); *n, unless null, gets its length.
inline int decodeCID(const GfxFontEncoding16 *enc, int b0, int b1, int *n = nullptr) {
  Guchar p[2] = {(Guchar)b0, (Guchar)b1};
  Guint code;
  int cid;
  int len = decodeCode16(enc, p, 2, &code, &cid);
  if (n) {
    *n = len;
  }
  return cid;
}

#endif
