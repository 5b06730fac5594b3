/*
 * Computes the 16-byte MD5 digest of data given in pieces. Input collects in a 64-byte buffer, and
 * each time it fills, the block is mixed into four 32-bit state words. Finishing sends padding and
 * the message length through the same path, so the last block is processed like the others, and
 * then writes the state out.
 */
#include "MD5.h"

#include <cstring>

// RFC 1321 3.4: T[i] = floor(4294967296 * abs(sin(i))), i = 1..64
static const uint32_t md5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// RFC 1321 3.4: the left rotations of rounds 1 to 4, four per round
static const int md5Shifts[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

static inline uint32_t rotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

MD5::MD5() : bufLen(0), totalLen(0) {
  state[0] = 0x67452301;
  state[1] = 0xefcdab89;
  state[2] = 0x98badcfe;
  state[3] = 0x10325476;
}

// Takes the smaller of the free room and the remaining input per pass, so bufLen is below 64 on
// return. With bufLen 60 and len 10, 4 bytes complete a block and 6 stay buffered.
void MD5::update(const unsigned char *data, size_t len) {
  totalLen += len;
  while (len > 0) {
    size_t n = 64 - bufLen < len ? 64 - bufLen : len;
    memcpy(buf + bufLen, data, n);
    bufLen += n;
    data += n;
    len -= n;
    if (bufLen == 64) {
      processBlock(buf);
      bufLen = 0;
    }
  }
}

void MD5::finish(unsigned char out[16]) {
  // A 1 bit, zeros up to 56 bytes modulo 64, then the length in bits,
  // little-endian.
  uint64_t bits = totalLen * 8;
  static const unsigned char pad[64] = {0x80};
  // bits was taken before this padding, because update adds to totalLen. A bufLen of 55 needs 1
  // byte, while 56 needs 64 and spills into a further block.
  size_t padLen = bufLen < 56 ? 56 - bufLen : 120 - bufLen;
  update(pad, padLen);
  unsigned char lenBytes[8];
  for (int i = 0; i < 8; ++i) {
    lenBytes[i] = (unsigned char)(bits >> (8 * i));
  }
  // These 8 bytes fill the block exactly, so state is final before it is read.
  update(lenBytes, 8);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      out[4 * i + j] = (unsigned char)(state[i] >> (8 * j));
    }
  }
}

void MD5::digest(const unsigned char *data, size_t len, unsigned char out[16]) {
  MD5 md5;
  md5.update(data, len);
  md5.finish(out);
}

void MD5::processBlock(const unsigned char *block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = (uint32_t)block[4 * i] | ((uint32_t)block[4 * i + 1] << 8) |
           ((uint32_t)block[4 * i + 2] << 16) | ((uint32_t)block[4 * i + 3] << 24);
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int k;
    switch (i >> 4) {
    case 0:
      f = (b & c) | (~b & d);
      k = i;
      break;
    case 1:
      f = (b & d) | (c & ~d);
      k = (5 * i + 1) & 15;
      break;
    case 2:
      f = b ^ c ^ d;
      k = (3 * i + 5) & 15;
      break;
    default:
      f = c ^ (b | ~d);
      k = (7 * i) & 15;
      break;
    }
    // The old b must move to c before b is overwritten.
    uint32_t t = d;
    d = c;
    c = b;
    // In step 17 the shift index is 1 * 4 + 1 = 5, a rotation by 9.
    b = b + rotateLeft(a + f + md5Sines[i] + x[k], md5Shifts[(i >> 4) * 4 + (i & 3)]);
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}
