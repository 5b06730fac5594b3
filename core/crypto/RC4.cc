/*
 * Shuffles a 256-byte table under the key, then XORs data with bytes drawn from it.
 */
#include "RC4.h"

RC4::RC4(const unsigned char *key, int keyLen) : x(0), y(0) {
  for (int i = 0; i < 256; ++i) {
    s[i] = (unsigned char)i;
  }
  unsigned char j = 0;
  for (int i = 0; i < 256; ++i) {
    // Shorter keys repeat: with keyLen 5, step 7 uses key[2].
    j = (unsigned char)(j + s[i] + key[i % keyLen]);
    unsigned char t = s[i];
    s[i] = s[j];
    s[j] = t;
  }
}

void RC4::process(const unsigned char *in, unsigned char *out, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    out[i] = in[i] ^ nextByte();
  }
}
