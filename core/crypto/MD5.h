// MD5: the message digest of RFC 1321, 16 bytes, fed in pieces of any size.
// The standard security handler of encrypted PDF files derives its keys
// with it.
#ifndef MD5_H
#define MD5_H

#include <cstddef>
#include <cstdint>

class MD5 {
public:
  MD5();

  void update(const unsigned char *data, size_t len);
  // Writes the digest of everything given to out; the object is then used up.
  void finish(unsigned char out[16]);

  // The digest of one buffer.
  static void digest(const unsigned char *data, size_t len, unsigned char out[16]);

private:
  void processBlock(const unsigned char *block);

  uint32_t state[4];
  unsigned char buf[64];
  size_t bufLen;
  uint64_t totalLen;
};

#endif
