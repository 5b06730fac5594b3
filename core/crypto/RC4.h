// RC4: the stream cipher of the standard security handler's revisions 2 to
// 4 (keys of 5 to 16 bytes; any length from 1 to 256 works). Encryption and
// decryption are the same operation.
#ifndef RC4_H
#define RC4_H

#include <cstddef>

class RC4 {
public:
  // key: keyLen bytes, 1 <= keyLen <= 256.
  RC4(const unsigned char *key, int keyLen);

  // The next byte of the key stream.
  unsigned char nextByte() {
    x = (unsigned char)(x + 1);
    unsigned char sx = s[x];
    y = (unsigned char)(y + sx);
    s[x] = s[y];
    s[y] = sx;
    return s[(unsigned char)(sx + s[x])];
  }
  // XORs len bytes of in with the key stream into out (in may be out).
  void process(const unsigned char *in, unsigned char *out, size_t len);

private:
  unsigned char s[256];
  unsigned char x, y;
};

#endif
