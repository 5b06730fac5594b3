// decodeCID: the character number of a code under a two-byte encoding, found
// as the interpreter finds it, for tests of the encodings that fonts build.
#ifndef TESTS_SUPPORT_DECODECID_H
#define TESTS_SUPPORT_DECODECID_H

#include "GfxFont.h"

// The character number of the code that starts with byte b0 (b1 is its
// second byte when the code has two); *n, unless null, gets its length.
inline int decodeCID(const GfxFontEncoding16 *enc, int b0, int b1, int *n = nullptr) {
  if (enc->codeLen[b0] != 2) {
    if (n) {
      *n = 1;
    }
    return enc->map1[b0];
  }
  if (n) {
    *n = 2;
  }
  int code = b0 * 256 + b1;
  int lo = 0, hi = enc->map2Len;
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (code < enc->map2[2 * mid]) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return enc->map2[2 * lo + 1] + (code - enc->map2[2 * lo]);
}

#endif
