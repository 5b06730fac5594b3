#include "RC4.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Hex.h"

// RFC 6229 (key streams at offset 0 for keys of 40 and 128 bits) and the
// three classic examples with short keys.
struct RC4Case {
  const char *name;
  std::string key, plain;
  const char *cipher;
};
static const RC4Case rc4Cases[] = {
    {"Rfc6229Key40Bits", fromHex("0102030405"), std::string(16, '\0'),
     "b2396305f03dc027ccc3524a0a1118a8"},
    {"Rfc6229Key128Bits", fromHex("0102030405060708090a0b0c0d0e0f10"), std::string(16, '\0'),
     "9ac7cc9a609d1ef7b2932899cde41b97"},
    {"KeyPlaintext", "Key", "Plaintext", "bbf316e8d940af0ad3"},
    {"WikiPedia", "Wiki", "pedia", "1021bf0420"},
    {"SecretAttackAtDawn", "Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
};

class RC4Vectors : public testing::TestWithParam<RC4Case> {};

TEST_P(RC4Vectors, EncryptsAndDecrypts) {
  const RC4Case &c = GetParam();
  std::string out(c.plain.size(), '\0');
  RC4 enc(bytesOf(c.key), (int)c.key.size());
  enc.process(bytesOf(c.plain), (unsigned char *)&out[0], out.size());
  EXPECT_EQ(toHex(out), c.cipher);
  // The same key stream turns the cipher text back, in place.
  RC4 dec(bytesOf(c.key), (int)c.key.size());
  dec.process(bytesOf(out), (unsigned char *)&out[0], out.size());
  EXPECT_EQ(out, c.plain);
}

INSTANTIATE_TEST_SUITE_P(RC4, RC4Vectors, testing::ValuesIn(rc4Cases),
                         [](const auto &i) { return std::string(i.param.name); });

// RFC 6229, 40-bit key: the key stream at offsets 240 and 1008 (past the
// first 256 bytes, where the state has been stirred through).
TEST(RC4, KeyStreamFarIn) {
  std::string key = fromHex("0102030405");
  RC4 rc4(bytesOf(key), 5);
  std::string stream;
  for (int i = 0; i < 1024; ++i) {
    stream.push_back((char)rc4.nextByte());
  }
  EXPECT_EQ(toHex(stream.substr(240, 16)), "28cb1132c96ce286421dcaadb8b69eae");
  EXPECT_EQ(toHex(stream.substr(1008, 16)), "45129048e6a0ed0b56b490338f078da5");
}
