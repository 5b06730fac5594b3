/*
 * Encrypts and decrypts 16-byte AES blocks, singly or chained in CBC mode. The constructor expands
 * the key into roundKeys, which the block functions only read, so one object serves both
 * directions. The CBC functions call them block by block and keep the chaining value in the
 * caller's iv. The lookup tables are computed once and shared by all objects.
 */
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
    // The cast drops the bit shifted out and 0x1b stands in for it: 0x80 doubled gives 0x1b.
    a = (uint8_t)((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
    b >>= 1;
  }
  return p;
}

// The S-box and its inverse (FIPS 197 5.1.1: the multiplicative inverse
// followed by the affine transformation), and the products that the inverse
// MixColumns needs, computed once from their definitions.
struct AESTables {
  uint8_t sbox[256], invSbox[256];
  uint8_t mul2[256], mul3[256], mul9[256], mul11[256], mul13[256], mul14[256];
  AESTables() {
    for (int i = 0; i < 256; ++i) {
      uint8_t inv = 0;
      // Zero has no inverse: testing i skips the search and leaves inv at 0, so sbox[0] becomes
      // 0x63.
      for (int j = 1; j < 256 && i; ++j) {
        if (gfMul((uint8_t)i, (uint8_t)j) == 1) {
          inv = (uint8_t)j;
          break;
        }
      }
      uint8_t s = inv;
      for (int k = 1; k <= 4; ++k) {
        // Rotates inv left by k bits; the cast cuts off what the left shift pushes past bit 7.
        s ^= (uint8_t)((inv << k) | (inv >> (8 - k)));
      }
      s ^= 0x63;
      sbox[i] = s;
      invSbox[s] = (uint8_t)i;
      mul2[i] = gfMul((uint8_t)i, 2);
      mul3[i] = gfMul((uint8_t)i, 3);
      mul9[i] = gfMul((uint8_t)i, 9);
      mul11[i] = gfMul((uint8_t)i, 11);
      mul13[i] = gfMul((uint8_t)i, 13);
      mul14[i] = gfMul((uint8_t)i, 14);
    }
  }
};

const AESTables &tables() {
  static const AESTables t;
  return t;
}

}  // namespace

// FIPS 197 5.2: key expansion.
AES::AES(const unsigned char *key, int keyLen) {
  const AESTables &t = tables();
  // Other lengths count as 16, so key must then have at least 16 readable bytes.
  if (keyLen != 24 && keyLen != 32) {
    keyLen = 16;
  }
  int nk = keyLen / 4;
  // Key lengths 16, 24 and 32 give 10, 12 and 14 rounds, hence 44, 52 and 60 four-byte words of
  // round keys.
  rounds = nk + 6;
  memcpy(roundKeys, key, keyLen);
  uint8_t rcon = 1;
  for (int i = nk; i < 4 * (rounds + 1); ++i) {
    uint8_t w[4];
    memcpy(w, roundKeys + 4 * (i - 1), 4);
    if (i % nk == 0) {
      // w[0] is overwritten before w[3] needs its old value.
      uint8_t first = w[0];
      w[0] = (uint8_t)(t.sbox[w[1]] ^ rcon);
      w[1] = t.sbox[w[2]];
      w[2] = t.sbox[w[3]];
      w[3] = t.sbox[first];
      rcon = gfMul(rcon, 2);
    } else if (nk > 6 && i % nk == 4) {
      // Reached only with 32-byte keys (nk = 8), at words 12, 20, 28 and so on: substitution
      // without rotation or rcon.
      for (int k = 0; k < 4; ++k) {
        w[k] = t.sbox[w[k]];
      }
    }
    for (int k = 0; k < 4; ++k) {
      roundKeys[4 * i + k] = roundKeys[4 * (i - nk) + k] ^ w[k];
    }
  }
}

// FIPS 197 5.1. The state is kept as in the input: byte r + 4c is row r of
// column c.
void AES::encryptBlock(const unsigned char in[16], unsigned char out[16]) const {
  const AESTables &t = tables();
  uint8_t s[16], u[16];
  for (int i = 0; i < 16; ++i) {
    s[i] = in[i] ^ roundKeys[i];
  }
  for (int round = 1; round <= rounds; ++round) {
    // SubBytes and ShiftRows: row r moves r columns to the left.
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) {
        // Writes to u because s is still being read: for r = 1, column 3 takes its byte from
        // column 0.
        u[r + 4 * c] = t.sbox[s[r + 4 * ((c + r) & 3)]];
      }
    }
    const uint8_t *k = roundKeys + 16 * round;
    // The last round adds its key without mixing the columns.
    if (round == rounds) {
      for (int i = 0; i < 16; ++i) {
        s[i] = u[i] ^ k[i];
      }
      break;
    }
    for (int c = 0; c < 4; ++c) {
      const uint8_t *a = u + 4 * c;
      s[4 * c] = t.mul2[a[0]] ^ t.mul3[a[1]] ^ a[2] ^ a[3] ^ k[4 * c];
      s[4 * c + 1] = a[0] ^ t.mul2[a[1]] ^ t.mul3[a[2]] ^ a[3] ^ k[4 * c + 1];
      s[4 * c + 2] = a[0] ^ a[1] ^ t.mul2[a[2]] ^ t.mul3[a[3]] ^ k[4 * c + 2];
      s[4 * c + 3] = t.mul3[a[0]] ^ a[1] ^ a[2] ^ t.mul2[a[3]] ^ k[4 * c + 3];
    }
  }
  memcpy(out, s, 16);
}

// FIPS 197 5.3: the inverse cipher.
void AES::decryptBlock(const unsigned char in[16], unsigned char out[16]) const {
  const AESTables &t = tables();
  uint8_t s[16], u[16];
  const uint8_t *k = roundKeys + 16 * rounds;
  for (int i = 0; i < 16; ++i) {
    s[i] = in[i] ^ k[i];
  }
  // Round keys run backwards, and the key is added before the columns are unmixed, so the
  // encryption keys serve unchanged.
  for (int round = rounds - 1; round >= 0; --round) {
    // InvShiftRows and InvSubBytes: row r moves r columns to the right.
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) {
        u[r + 4 * ((c + r) & 3)] = t.invSbox[s[r + 4 * c]];
      }
    }
    k = roundKeys + 16 * round;
    for (int i = 0; i < 16; ++i) {
      u[i] ^= k[i];
    }
    if (round == 0) {
      memcpy(s, u, 16);
      break;
    }
    for (int c = 0; c < 4; ++c) {
      const uint8_t *a = u + 4 * c;
      s[4 * c] = t.mul14[a[0]] ^ t.mul11[a[1]] ^ t.mul13[a[2]] ^ t.mul9[a[3]];
      s[4 * c + 1] = t.mul9[a[0]] ^ t.mul14[a[1]] ^ t.mul11[a[2]] ^ t.mul13[a[3]];
      s[4 * c + 2] = t.mul13[a[0]] ^ t.mul9[a[1]] ^ t.mul14[a[2]] ^ t.mul11[a[3]];
      s[4 * c + 3] = t.mul11[a[0]] ^ t.mul13[a[1]] ^ t.mul9[a[2]] ^ t.mul14[a[3]];
    }
  }
  memcpy(out, s, 16);
}

void AES::encryptCBC(unsigned char iv[16], const unsigned char *in, unsigned char *out,
                     size_t nBlocks) const {
  for (size_t b = 0; b < nBlocks; ++b) {
    unsigned char x[16];
    for (int i = 0; i < 16; ++i) {
      x[i] = in[16 * b + i] ^ iv[i];
    }
    // The ciphertext lands in iv, ready to chain into the next block or a following call.
    encryptBlock(x, iv);
    memcpy(out + 16 * b, iv, 16);
  }
}

void AES::decryptCBC(unsigned char iv[16], const unsigned char *in, unsigned char *out,
                     size_t nBlocks) const {
  for (size_t b = 0; b < nBlocks; ++b) {
    unsigned char cipher[16], plain[16];
    // The ciphertext is saved first because it becomes the next iv, and out may be the same buffer
    // as in.
    memcpy(cipher, in + 16 * b, 16);
    decryptBlock(cipher, plain);
    for (int i = 0; i < 16; ++i) {
      out[16 * b + i] = plain[i] ^ iv[i];
    }
    memcpy(iv, cipher, 16);
  }
}

// Returns the padding length, 1 to 16, or -1 if the last n bytes do not all equal n. An ending of
// 3, 3, 3 gives 3; 1, 3, 3 gives -1.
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
