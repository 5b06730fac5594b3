/*
 * Checks the AES class against published vectors in three layers: single blocks, CBC chaining over
 * several blocks, and the length of the padding at the end of a block. Keys, texts and expected
 * results are kept as hex, turned into bytes for the call, and the output is turned back into hex
 * for the comparison. Each layer has its own case table and parameterized test.
 */
#include "AES.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Hex.h"

// FIPS 197 Appendix B (the cipher example) and Appendix C (one block for
// each key length).
struct AESBlockCase {
  const char *name;
  const char *key, *plain, *cipher;
};
static const AESBlockCase aesBlockCases[] = {
    {"AppendixB", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    {"AppendixC1Key128", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"AppendixC2Key192", "000102030405060708090a0b0c0d0e0f1011121314151617",
     "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"AppendixC3Key256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
};

class AESBlocks : public testing::TestWithParam<AESBlockCase> {};

TEST_P(AESBlocks, EncryptsAndDecrypts) {
  std::string key = fromHex(GetParam().key);
  std::string plain = fromHex(GetParam().plain), cipher = fromHex(GetParam().cipher);
  // The key length is given in bytes, so the cases pass 16, 24 and 32.
  AES aes(bytesOf(key), (int)key.size());
  unsigned char out[16];
  aes.encryptBlock(bytesOf(plain), out);
  EXPECT_EQ(toHex(out, 16), GetParam().cipher);
  // Decrypts the published cipher text and not the output of the call above, so a fault that
  // cancels itself out between the two directions still shows.
  aes.decryptBlock(bytesOf(cipher), out);
  EXPECT_EQ(toHex(out, 16), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(AES, AESBlocks, testing::ValuesIn(aesBlockCases),
                         [](const auto &i) { return std::string(i.param.name); });

// NIST SP 800-38A F.2.1 to F.2.6: CBC with AES-128 and AES-256 over four
// blocks, through one chaining value.
struct AESCBCCase {
  const char *name;
  const char *key;
  const char *cipher;
};
static const char *cbcIV = "000102030405060708090a0b0c0d0e0f";
static const char *cbcPlain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
static const AESCBCCase aesCBCCases[] = {
    {"Key128", "2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"Key256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

class AESCBC : public testing::TestWithParam<AESCBCCase> {};

TEST_P(AESCBC, EncryptsAndDecrypts) {
  std::string key = fromHex(GetParam().key);
  std::string plain = fromHex(cbcPlain), cipher = fromHex(GetParam().cipher);
  AES aes(bytesOf(key), (int)key.size());
  std::string iv = fromHex(cbcIV), out(64, '\0');
  // The last argument counts blocks of 16 bytes, so 4 covers the 64 bytes of out. The call changes
  // iv, which is why it is set afresh before decrypting.
  aes.encryptCBC((unsigned char *)&iv[0], bytesOf(plain), (unsigned char *)&out[0], 4);
  EXPECT_EQ(toHex(out), GetParam().cipher);
  // In place, and in two calls: the chaining value carries over.
  iv = fromHex(cbcIV);
  out = cipher;
  aes.decryptCBC((unsigned char *)&iv[0], bytesOf(out), (unsigned char *)&out[0], 1);
  // Decrypting the second block needs the first cipher block, but the call above has already
  // replaced that one in out with plain text. Only iv still holds it, so both calls must share the
  // same iv and run in this order.
  aes.decryptCBC((unsigned char *)&iv[0], bytesOf(out) + 16, (unsigned char *)&out[16], 3);
  EXPECT_EQ(toHex(out), cbcPlain);
}

INSTANTIATE_TEST_SUITE_P(AES, AESCBC, testing::ValuesIn(aesCBCCases),
                         [](const auto &i) { return std::string(i.param.name); });

struct PaddingCase {
  const char *name;
  const char *block;
  int length;
};
// The last byte gives the length n, which must be 1 to 16, and the last n bytes must all equal n.
// 0x10 is a whole block of 16, while 0x00 and 0x11 (17) are out of range. "Inconsistent" ends in
// 03 04 03: three bytes are claimed, but the middle one differs, so the result is -1.
static const PaddingCase paddingCases[] = {
    {"OneByte", "000102030405060708090a0b0c0d0e01", 1},
    {"FiveBytes", "000102030405060708090a0505050505", 5},
    {"WholeBlock", "10101010101010101010101010101010", 16},
    {"Zero", "000102030405060708090a0b0c0d0e00", -1},
    {"AboveBlockSize", "000102030405060708090a0b0c0d0e11", -1},
    {"Inconsistent", "000102030405060708090a0b0c030403", -1},
};

class AESPadding : public testing::TestWithParam<PaddingCase> {};

TEST_P(AESPadding, Length) {
  EXPECT_EQ(AES::paddingLength(bytesOf(fromHex(GetParam().block))), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(AES, AESPadding, testing::ValuesIn(paddingCases),
                         [](const auto &i) { return std::string(i.param.name); });
