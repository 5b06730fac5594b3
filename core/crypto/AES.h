// AES: the block cipher of FIPS 197 with keys of 16, 24 or 32 bytes, both
// directions on single 16-byte blocks and in CBC mode. The standard security
// handler decrypts AES-128 and AES-256 strings and streams with it, and its
// revision 6 password hash encrypts with AES-128.
#ifndef AES_H
#define AES_H

#include <cstddef>
#include <cstdint>

class AES {
public:
  // key: keyLen bytes, 16, 24 or 32 (any other length is taken as 16: the
  // caller checks the length first).
  AES(const unsigned char *key, int keyLen);

  void encryptBlock(const unsigned char in[16], unsigned char out[16]) const;
  void decryptBlock(const unsigned char in[16], unsigned char out[16]) const;

  // CBC over nBlocks blocks of in into out (in may be out); iv holds the
  // chaining value and is left at the value for the block that follows.
  void encryptCBC(unsigned char iv[16], const unsigned char *in, unsigned char *out,
                  size_t nBlocks) const;
  void decryptCBC(unsigned char iv[16], const unsigned char *in, unsigned char *out,
                  size_t nBlocks) const;

  // The padding of the last decrypted block (PKCS #5, as PDF writes it): n
  // from 1 to 16 when its last n bytes all have the value n, else -1.
  static int paddingLength(const unsigned char lastBlock[16]);

private:
  int rounds;                  // 10, 12 or 14
  uint8_t roundKeys[15 * 16];  // (rounds + 1) round keys of 16 bytes
  uint32_t encKeys[15 * 4];    // the same as words
  uint32_t decKeys[15 * 4];    // those of the equivalent inverse cipher
};

#endif
