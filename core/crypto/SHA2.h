// SHA2: the SHA-256, SHA-384 and SHA-512 hashes of FIPS 180-4 (32, 48 and
// 64 bytes), fed in pieces of any size. Revisions 5 and 6 of the standard
// security handler check passwords and derive keys with them.
#ifndef SHA2_H
#define SHA2_H

#include <cstddef>
#include <cstdint>

class SHA2 {
public:
  // bits: 256, 384 or 512 (any other value is taken as 256).
  explicit SHA2(int bits);

  void update(const unsigned char *data, size_t len);
  // Writes the hash (getSize() bytes) to out; the object is then used up.
  void finish(unsigned char *out);
  int getSize() const { return size; }

  // The hash of one buffer into out (bits / 8 bytes).
  static void digest(int bits, const unsigned char *data, size_t len, unsigned char *out);

private:
  void processBlock256(const unsigned char *block);
  void processBlock512(const unsigned char *block);

  bool wide;  // SHA-384 and SHA-512: 64-bit words, 128-byte blocks
  int size;
  uint64_t state[8];
  unsigned char buf[128];
  size_t bufLen;
  uint64_t totalLen;
};

#endif
