#include "AES.h"

#include <cstring>

namespace {

// GF(2^8) modulo x^8 + x^4 + x^3 + x + 1 (FIPS 197 4.2).
uint8_t gfMul(uint8_t a, uint8_t b) {
  uint8_t p = 0;
  while (b) {
    if (b & 1) {
      p ^= a;
    }
    a = (uint8_t)((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
    b >>= 1;
  }
  return p;
}

// The S-box and its inverse (FIPS 197 5.1.1: the multiplicative inverse
// followed by the affine transformation), and the products that the inverse
// MixColumns needs, computed once from their definitions.
// The round tables combine SubBytes and MixColumns (and their inverses) for
// a byte in row r of a column: mix[r][x] is the column (row 0 in the high
// byte) that the S-box value of x contributes, invMix[r][x] the same for
// the inverse S-box value.
struct AESTables {
  uint8_t sbox[256], invSbox[256];
  uint32_t mix[4][256];
  uint32_t invMix[4][256];
  AESTables() {
    for (int i = 0; i < 256; ++i) {
      uint8_t inv = 0;
      for (int j = 1; j < 256 && i; ++j) {
        if (gfMul((uint8_t)i, (uint8_t)j) == 1) {
          inv = (uint8_t)j;
          break;
        }
      }
      uint8_t s = inv;
      for (int k = 1; k <= 4; ++k) {
        s ^= (uint8_t)((inv << k) | (inv >> (8 - k)));
      }
      s ^= 0x63;
      sbox[i] = s;
      invSbox[s] = (uint8_t)i;
    }
    for (int i = 0; i < 256; ++i) {
      // Column 0 of the MixColumns matrix: 2, 1, 1, 3.
      uint8_t e = sbox[i];
      uint32_t m = ((uint32_t)gfMul(e, 2) << 24) | ((uint32_t)e << 16) | ((uint32_t)e << 8) |
                   gfMul(e, 3);
      for (int r = 0; r < 4; ++r) {
        mix[r][i] = m;
        m = (m >> 8) | (m << 24);
      }
      uint8_t v = invSbox[i];
      // Column 0 of the InvMixColumns matrix: 14, 9, 13, 11.
      uint32_t w = ((uint32_t)gfMul(v, 14) << 24) | ((uint32_t)gfMul(v, 9) << 16) |
                   ((uint32_t)gfMul(v, 13) << 8) | gfMul(v, 11);
      for (int r = 0; r < 4; ++r) {
        invMix[r][i] = w;
        w = (w >> 8) | (w << 24);
      }
    }
  }
};

const AESTables &tables() {
  static const AESTables t;
  return t;
}

}  // namespace

static inline uint32_t loadWord(const uint8_t *p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

static inline void storeWord(uint32_t w, uint8_t *p) {
  p[0] = (uint8_t)(w >> 24);
  p[1] = (uint8_t)(w >> 16);
  p[2] = (uint8_t)(w >> 8);
  p[3] = (uint8_t)w;
}

// FIPS 197 5.2: key expansion; 5.3.5: the round keys of the equivalent
// inverse cipher (InvMixColumns applied to all but the first and last).
AES::AES(const unsigned char *key, int keyLen) {
  const AESTables &t = tables();
  if (keyLen != 24 && keyLen != 32) {
    keyLen = 16;
  }
  int nk = keyLen / 4;
  rounds = nk + 6;
  memcpy(roundKeys, key, keyLen);
  uint8_t rcon = 1;
  for (int i = nk; i < 4 * (rounds + 1); ++i) {
    uint8_t w[4];
    memcpy(w, roundKeys + 4 * (i - 1), 4);
    if (i % nk == 0) {
      uint8_t first = w[0];
      w[0] = (uint8_t)(t.sbox[w[1]] ^ rcon);
      w[1] = t.sbox[w[2]];
      w[2] = t.sbox[w[3]];
      w[3] = t.sbox[first];
      rcon = gfMul(rcon, 2);
    } else if (nk > 6 && i % nk == 4) {
      for (int k = 0; k < 4; ++k) {
        w[k] = t.sbox[w[k]];
      }
    }
    for (int k = 0; k < 4; ++k) {
      roundKeys[4 * i + k] = roundKeys[4 * (i - nk) + k] ^ w[k];
    }
  }
  for (int i = 0; i < 4 * (rounds + 1); ++i) {
    const uint8_t *b = roundKeys + 4 * i;
    bool middle = i >= 4 && i < 4 * rounds;
    encKeys[i] = loadWord(b);
    decKeys[i] = middle ? t.invMix[0][t.sbox[b[0]]] ^ t.invMix[1][t.sbox[b[1]]] ^
                              t.invMix[2][t.sbox[b[2]]] ^ t.invMix[3][t.sbox[b[3]]]
                        : loadWord(b);
  }
}

// FIPS 197 5.1, a column per 32-bit word. ShiftRows moves row r of column
// c to column c - r, so output column c takes row r from input column c + r.
void AES::encryptBlock(const unsigned char in[16], unsigned char out[16]) const {
  const AESTables &t = tables();
  const uint32_t *k = encKeys;
  uint32_t s0 = loadWord(in) ^ k[0], s1 = loadWord(in + 4) ^ k[1];
  uint32_t s2 = loadWord(in + 8) ^ k[2], s3 = loadWord(in + 12) ^ k[3];
  const uint32_t *m0 = t.mix[0], *m1 = t.mix[1], *m2 = t.mix[2], *m3 = t.mix[3];
  for (int round = 1; round < rounds; ++round) {
    k = encKeys + 4 * round;
    uint32_t t0 = m0[s0 >> 24] ^ m1[(s1 >> 16) & 255] ^ m2[(s2 >> 8) & 255] ^ m3[s3 & 255] ^ k[0];
    uint32_t t1 = m0[s1 >> 24] ^ m1[(s2 >> 16) & 255] ^ m2[(s3 >> 8) & 255] ^ m3[s0 & 255] ^ k[1];
    uint32_t t2 = m0[s2 >> 24] ^ m1[(s3 >> 16) & 255] ^ m2[(s0 >> 8) & 255] ^ m3[s1 & 255] ^ k[2];
    uint32_t t3 = m0[s3 >> 24] ^ m1[(s0 >> 16) & 255] ^ m2[(s1 >> 8) & 255] ^ m3[s2 & 255] ^ k[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  const uint8_t *sb = t.sbox;
  k = encKeys + 4 * rounds;
  uint32_t s[4] = {s0, s1, s2, s3};
  for (int c = 0; c < 4; ++c) {
    uint32_t w = ((uint32_t)sb[s[c] >> 24] << 24) | ((uint32_t)sb[(s[(c + 1) & 3] >> 16) & 255] << 16) |
                 ((uint32_t)sb[(s[(c + 2) & 3] >> 8) & 255] << 8) | sb[s[(c + 3) & 3] & 255];
    storeWord(w ^ k[c], out + 4 * c);
  }
}

// FIPS 197 5.3.5: the equivalent inverse cipher, a column per 32-bit word.
// InvShiftRows moves row r of column c to column c + r, so output column c
// takes row r from input column c - r.
void AES::decryptBlock(const unsigned char in[16], unsigned char out[16]) const {
  const AESTables &t = tables();
  const uint32_t *k = decKeys + 4 * rounds;
  uint32_t s0 = loadWord(in) ^ k[0], s1 = loadWord(in + 4) ^ k[1];
  uint32_t s2 = loadWord(in + 8) ^ k[2], s3 = loadWord(in + 12) ^ k[3];
  const uint32_t *m0 = t.invMix[0], *m1 = t.invMix[1], *m2 = t.invMix[2], *m3 = t.invMix[3];
  for (int round = rounds - 1; round >= 1; --round) {
    k = decKeys + 4 * round;
    uint32_t t0 = m0[s0 >> 24] ^ m1[(s3 >> 16) & 255] ^ m2[(s2 >> 8) & 255] ^ m3[s1 & 255] ^ k[0];
    uint32_t t1 = m0[s1 >> 24] ^ m1[(s0 >> 16) & 255] ^ m2[(s3 >> 8) & 255] ^ m3[s2 & 255] ^ k[1];
    uint32_t t2 = m0[s2 >> 24] ^ m1[(s1 >> 16) & 255] ^ m2[(s0 >> 8) & 255] ^ m3[s3 & 255] ^ k[2];
    uint32_t t3 = m0[s3 >> 24] ^ m1[(s2 >> 16) & 255] ^ m2[(s1 >> 8) & 255] ^ m3[s0 & 255] ^ k[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  const uint8_t *inv = t.invSbox;
  k = decKeys;
  uint32_t s[4] = {s0, s1, s2, s3};
  for (int c = 0; c < 4; ++c) {
    uint32_t w = ((uint32_t)inv[s[c] >> 24] << 24) | ((uint32_t)inv[(s[(c + 3) & 3] >> 16) & 255] << 16) |
                 ((uint32_t)inv[(s[(c + 2) & 3] >> 8) & 255] << 8) | inv[s[(c + 1) & 3] & 255];
    storeWord(w ^ k[c], out + 4 * c);
  }
}

void AES::encryptCBC(unsigned char iv[16], const unsigned char *in, unsigned char *out,
                     size_t nBlocks) const {
  for (size_t b = 0; b < nBlocks; ++b) {
    unsigned char x[16];
    for (int i = 0; i < 16; ++i) {
      x[i] = in[16 * b + i] ^ iv[i];
    }
    encryptBlock(x, iv);
    memcpy(out + 16 * b, iv, 16);
  }
}

void AES::decryptCBC(unsigned char iv[16], const unsigned char *in, unsigned char *out,
                     size_t nBlocks) const {
  for (size_t b = 0; b < nBlocks; ++b) {
    unsigned char cipher[16], plain[16];
    memcpy(cipher, in + 16 * b, 16);
    decryptBlock(cipher, plain);
    for (int i = 0; i < 16; ++i) {
      out[16 * b + i] = plain[i] ^ iv[i];
    }
    memcpy(iv, cipher, 16);
  }
}

int AES::paddingLength(const unsigned char lastBlock[16]) {
  int n = lastBlock[15];
  if (n < 1 || n > 16) {
    return -1;
  }
  for (int i = 16 - n; i < 16; ++i) {
    if (lastBlock[i] != n) {
      return -1;
    }
  }
  return n;
}
