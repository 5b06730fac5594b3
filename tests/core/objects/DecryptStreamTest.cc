/*
 * Checks AES and RC4 decryption by encrypting known text with the matching cipher and reading it
 * back through a DecryptStream over an in-memory source. aesEncrypt builds input in the layout the
 * stream reads, a 16-byte IV followed by CBC blocks, and decrypt reads one stream to its end.
 * Damaged inputs go through a table that pairs the output that survives with the exact error text.
 */
#include "DecryptStream.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ErrorCapture.h"
#include "support/Hex.h"
#include "support/MemStream.h"

namespace {

const std::string aesKey16 = fromHex("009e604a6e419cd6a010ed980eea3d8a");
const std::string aesKey32 = fromHex("000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0");
const std::string iv = fromHex("f0e0d0c0b0a090807060504030201000");

// IV, then plain padded as PDF writes it (1 to 16 bytes of the pad length),
// encrypted in CBC mode; pad 0 leaves the padding out.
std::string aesEncrypt(const std::string &key, const std::string &plain, int pad = -1) {
  std::string data = plain;
  // A full last block still gets a whole block of padding: 16 bytes of text give n = 16, while 17
  // give n = 15.
  int n = pad < 0 ? 16 - (int)(plain.size() % 16) : pad;
  data.append(n, (char)n);
  std::string out = iv + std::string(data.size() - data.size() % 16, '\0');
  // encryptCBC takes a writable IV pointer, so it gets a copy and the shared iv stays unchanged.
  std::string chain = iv;
  AES(bytesOf(key), (int)key.size())
      .encryptCBC((unsigned char *)&chain[0], bytesOf(data), (unsigned char *)&out[16],
                  data.size() / 16);
  return out;
}

std::string decrypt(const std::string &data, CryptMethod method, const std::string &key) {
  DecryptStream str(new MemStream(data, 1000), method, bytesOf(key), (int)key.size());
  return decodeAll(&str);
}

// Lengths around the block size and past the 256-byte buffer.
TEST(DecryptStream, AESRoundTrips) {
  for (const std::string *key : {&aesKey16, &aesKey32}) {
    for (size_t len : {0, 1, 15, 16, 17, 255, 256, 257, 1000}) {
      std::string plain;
      for (size_t i = 0; i < len; ++i) {
        // Steps of 7 make neighbouring blocks differ, so a repeated or swapped block shows up.
        plain.push_back((char)(i * 7 + 3));
      }
      ErrorCapture errs;
      CryptMethod method = key->size() == 16 ? cryptAES128 : cryptAES256;
      EXPECT_EQ(decrypt(aesEncrypt(*key, plain), method, *key), plain) << len;
      EXPECT_EQ(errs.lines(), std::vector<std::string>{}) << len;
    }
  }
}

TEST(DecryptStream, RC4RoundTripsAndRestartsAtReset) {
  std::string key = "Secret", plain(600, 'x');
  std::string cipher(plain.size(), '\0');
  RC4(bytesOf(key), 6).process(bytesOf(plain), (unsigned char *)&cipher[0], plain.size());
  DecryptStream str(new MemStream(cipher), cryptRC4, bytesOf(key), 6);
  EXPECT_EQ(decodeAll(&str), plain);
  // decodeAll resets the stream first, so this matches only if the RC4 state starts over together
  // with the source.
  EXPECT_EQ(decodeAll(&str), plain);
}

struct BadCase {
  const char *name;
  std::string data;
  std::string out;  // what decrypts
  const char *message;
};

const std::string twoBlocks(32, 'a');

// Error positions count from the source's start at 1000: 10 bytes end at 1010, the IV alone at
// 1016, and the IV, two blocks and "tail" at 1000 + 16 + 32 + 4 = 1052. The table is filled at
// start-up from iv, aesKey16 and twoBlocks, so they must stay defined above it.
const BadCase badCases[] = {
    {"EmptyIsEmpty", "", "", nullptr},
    {"ShorterThanTheIV", "0123456789", "", "Error (1010): Bad encrypted stream: shorter than its initialization vector"},
    {"OnlyTheIV", iv, "", "Error (1016): Bad encrypted stream: no data after its initialization vector"},
    {"PartialLastBlock", aesEncrypt(aesKey16, twoBlocks, 0) + "tail", twoBlocks,
     "Error (1052): Bad encrypted stream: length not a multiple of 16 bytes"},
};

class DecryptStreamBad : public testing::TestWithParam<BadCase> {};

// One message per stream, however often it is read.
TEST_P(DecryptStreamBad, ReportsOnceAndKeepsWhatDecrypts) {
  const BadCase &c = GetParam();
  ErrorCapture errs;
  DecryptStream str(new MemStream(c.data, 1000), cryptAES128, bytesOf(aesKey16), 16);
  EXPECT_EQ(decodeAll(&str), c.out);
  EXPECT_EQ(decodeAll(&str), c.out);
  EXPECT_EQ(errs.lines(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(DecryptStream, DecryptStreamBad, testing::ValuesIn(badCases),
                         [](const auto &i) { return std::string(i.param.name); });

// The last block's padding does not match its own length byte: the block is
// kept whole.
TEST(DecryptStream, BadPaddingKeepsTheLastBlock) {
  // The last byte claims 5 bytes of padding, but the four before it are 'b'. Pad 0 keeps
  // aesEncrypt from adding a valid padding block behind them.
  std::string plain = twoBlocks + std::string(15, 'b') + "\x05";
  ErrorCapture errs;
  EXPECT_EQ(decrypt(aesEncrypt(aesKey16, plain, 0), cryptAES128, aesKey16), plain);
  EXPECT_EQ(errs.lines(), std::vector<std::string>{"Error (1064): Bad encrypted stream: bad padding"});
}

TEST(DecryptStream, KindAndPosition) {
  DecryptStream str(new MemStream(aesEncrypt(aesKey16, "abc"), 1000), cryptAES128, bytesOf(aesKey16), 16);
  EXPECT_EQ(str.getKind(), filterOther);
  EXPECT_EQ(str.getPSFilter(""), nullptr);
  str.reset();
  EXPECT_EQ(str.getChar(), 'a');
}

}  // namespace
