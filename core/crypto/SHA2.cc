/*
 * Computes SHA-256, SHA-384 and SHA-512 with one buffering path and two block functions. The bit
 * size chosen at construction fixes the initial state, the output length and whether blocks are 64
 * bytes of 32-bit words or 128 bytes of 64-bit words. Input gathers in buf until a block is full
 * and is then folded into the eight state words. Finishing pads through that same path, which
 * changes buffer, count and state, so one object serves one message.
 */
#include "SHA2.h"

#include <cstring>

// FIPS 180-4 4.2.3: the first 64 bits of the fractional parts of the cube
// roots of the first 80 primes
static const uint64_t sha512Constants[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL,
};

// FIPS 180-4 4.2.2: the first 32 bits of the same cube roots, first 64 primes
static const uint32_t sha256Constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// FIPS 180-4 5.3.5: the first 64 bits of the fractional parts of the square
// roots of the first 8 primes
static const uint64_t sha512Initial[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
};

// FIPS 180-4 5.3.4: the same for the 9th to 16th primes
static const uint64_t sha384Initial[8] = {
    0xcbbb9d5dc1059ed8ULL, 0x629a292a367cd507ULL, 0x9159015a3070dd17ULL, 0x152fecd8f70e5939ULL,
    0x67332667ffc00b31ULL, 0x8eb44a8768581511ULL, 0xdb0c2e0d64f98fa7ULL, 0x47b5481dbefa4fa4ULL,
};

// FIPS 180-4 5.3.3: the first 32 bits of the square roots of the first 8 primes
static const uint32_t sha256Initial[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// n must lie between 1 and 31, or 1 and 63 for the 64-bit form below: 0 would shift by the full
// word width, which C++ leaves undefined.
static inline uint32_t rotr32(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
static inline uint64_t rotr64(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

SHA2::SHA2(int bits) : wide(bits == 384 || bits == 512), bufLen(0), totalLen(0) {
  // For 384 this gives 48 bytes; a value other than 384 or 512 gives 32, in step with the SHA-256
  // initial state picked below.
  size = wide ? bits / 8 : 32;
  for (int i = 0; i < 8; ++i) {
    state[i] = bits == 512 ? sha512Initial[i] : bits == 384 ? sha384Initial[i] : sha256Initial[i];
  }
}

void SHA2::update(const unsigned char *data, size_t len) {
  size_t blockLen = wide ? 128 : 64;
  totalLen += len;
  while (len > 0) {
    // Copies no more than completes the current block. With 128-byte blocks, bufLen 120 and len
    // 20, the first pass takes 8 bytes and processes the block, the second leaves 12 buffered.
    size_t n = blockLen - bufLen < len ? blockLen - bufLen : len;
    memcpy(buf + bufLen, data, n);
    bufLen += n;
    data += n;
    len -= n;
    if (bufLen == blockLen) {
      if (wide) {
        processBlock512(buf);
      } else {
        processBlock256(buf);
      }
      bufLen = 0;
    }
  }
}

void SHA2::finish(unsigned char *out) {
  // A 1 bit, zeros, then the length in bits big-endian in the last 8 (SHA-256)
  // or 16 bytes (SHA-384/512) of the block; the length never needs more than
  // 64 bits here.
  size_t blockLen = wide ? 128 : 64;
  size_t lenFieldLen = wide ? 16 : 8;
  // Read before padding, since the update calls below also add to totalLen.
  uint64_t bits = totalLen * 8;
  static const unsigned char pad[128] = {0x80};
  size_t room = blockLen - lenFieldLen;
  // Pads up to the length field, or through to the next block's when the field's place is already
  // reached. In a 64-byte block room is 56: bufLen 55 gives 1 byte and 56 gives 64. The longest
  // case, 128 for wide blocks, is the size of pad.
  size_t padLen = bufLen < room ? room - bufLen : blockLen + room - bufLen;
  update(pad, padLen);
  unsigned char lenBytes[16] = {0};
  for (int i = 0; i < 8; ++i) {
    // Fills from the last byte backwards; for the wide hashes the upper 8 of the 16 bytes stay
    // zero.
    lenBytes[lenFieldLen - 1 - i] = (unsigned char)(bits >> (8 * i));
  }
  update(lenBytes, lenFieldLen);
  int wordLen = wide ? 8 : 4;
  for (int i = 0; i < size; ++i) {
    // Takes the state words high byte first. For SHA-256, i = 5 reads state[1] shifted right by
    // 16, its second byte. SHA-384 stops after 48 bytes, so state[6] and state[7] are left out.
    out[i] = (unsigned char)(state[i / wordLen] >> (8 * (wordLen - 1 - i % wordLen)));
  }
}

void SHA2::digest(int bits, const unsigned char *data, size_t len, unsigned char *out) {
  SHA2 sha(bits);
  sha.update(data, len);
  sha.finish(out);
}

void SHA2::processBlock256(const unsigned char *block) {
  uint32_t w[64];
  for (int t = 0; t < 16; ++t) {
    w[t] = ((uint32_t)block[4 * t] << 24) | ((uint32_t)block[4 * t + 1] << 16) |
           ((uint32_t)block[4 * t + 2] << 8) | block[4 * t + 3];
  }
  for (int t = 16; t < 64; ++t) {
    uint32_t s0 = rotr32(w[t - 15], 7) ^ rotr32(w[t - 15], 18) ^ (w[t - 15] >> 3);
    uint32_t s1 = rotr32(w[t - 2], 17) ^ rotr32(w[t - 2], 19) ^ (w[t - 2] >> 10);
    // Each new word draws on words 16, 15, 7 and 2 places back, so the schedule must be built in
    // rising order; sums wrap modulo 2^32.
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  uint32_t v[8];
  for (int i = 0; i < 8; ++i) {
    // Nothing is lost in the cast, because state holds 32-bit values when wide is false.
    v[i] = (uint32_t)state[i];
  }
  for (int t = 0; t < 64; ++t) {
    uint32_t e = v[4], a = v[0];
    uint32_t t1 = v[7] + (rotr32(e, 6) ^ rotr32(e, 11) ^ rotr32(e, 25)) + ((e & v[5]) ^ (~e & v[6])) +
                  sha256Constants[t] + w[t];
    uint32_t t2 = (rotr32(a, 2) ^ rotr32(a, 13) ^ rotr32(a, 22)) + ((a & v[1]) ^ (a & v[2]) ^ (v[1] & v[2]));
    // t1 and t2 are complete before this shift, which runs from the top down so that each value is
    // copied before its slot is overwritten.
    v[7] = v[6];
    v[6] = v[5];
    v[5] = v[4];
    v[4] = v[3] + t1;
    v[3] = v[2];
    v[2] = v[1];
    v[1] = v[0];
    v[0] = t1 + t2;
  }
  for (int i = 0; i < 8; ++i) {
    // The cast drops the carry past 32 bits, keeping the upper half of the 64-bit state word zero.
    state[i] = (uint32_t)(state[i] + v[i]);
  }
}

// Follows the same scheme as processBlock256 with 64-bit words, 80 rounds and its own rotation
// counts.
void SHA2::processBlock512(const unsigned char *block) {
  uint64_t w[80];
  for (int t = 0; t < 16; ++t) {
    w[t] = 0;
    for (int k = 0; k < 8; ++k) {
      w[t] = (w[t] << 8) | block[8 * t + k];
    }
  }
  for (int t = 16; t < 80; ++t) {
    uint64_t s0 = rotr64(w[t - 15], 1) ^ rotr64(w[t - 15], 8) ^ (w[t - 15] >> 7);
    uint64_t s1 = rotr64(w[t - 2], 19) ^ rotr64(w[t - 2], 61) ^ (w[t - 2] >> 6);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  uint64_t v[8];
  for (int i = 0; i < 8; ++i) {
    v[i] = state[i];
  }
  for (int t = 0; t < 80; ++t) {
    uint64_t e = v[4], a = v[0];
    uint64_t t1 = v[7] + (rotr64(e, 14) ^ rotr64(e, 18) ^ rotr64(e, 41)) + ((e & v[5]) ^ (~e & v[6])) +
                  sha512Constants[t] + w[t];
    uint64_t t2 = (rotr64(a, 28) ^ rotr64(a, 34) ^ rotr64(a, 39)) + ((a & v[1]) ^ (a & v[2]) ^ (v[1] & v[2]));
    v[7] = v[6];
    v[6] = v[5];
    v[5] = v[4];
    v[4] = v[3] + t1;
    v[3] = v[2];
    v[2] = v[1];
    v[1] = v[0];
    v[0] = t1 + t2;
  }
  for (int i = 0; i < 8; ++i) {
    // Unsigned addition wraps modulo 2^64, as the hash requires, so no cast is needed.
    state[i] += v[i];
  }
}
