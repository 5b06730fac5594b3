/*
 * Checks the MD5 class against known digests, both through the one-call digest() and through
 * update() and finish() on an object. The same case table feeds both ways, so they must agree for
 * each input. A last test covers the lengths where the padding spills into another block.
 */
#include "MD5.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Hex.h"

// RFC 1321 A.5: the test suite.
struct MD5Case {
  const char *name;
  std::string in;
  const char *digest;
};
static const MD5Case md5Cases[] = {
    {"Empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
    {"A", "a", "0cc175b9c0f1b6a831c399e269772661"},
    {"Abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"MessageDigest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"Alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"AlphaNumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"EightyDigitsTwoBlocks",
     "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

class MD5Vectors : public testing::TestWithParam<MD5Case> {};

TEST_P(MD5Vectors, Digest) {
  unsigned char out[16];
  MD5::digest(bytesOf(GetParam().in), GetParam().in.size(), out);
  EXPECT_EQ(toHex(out, 16), GetParam().digest);
}

// Fed in pieces that cross the 64-byte block boundary at every offset.
TEST_P(MD5Vectors, DigestInPieces) {
  const std::string &in = GetParam().in;
  // The sizes are 1, 14, 27, 40, 53 and 66, the last being longer than a block. For the empty
  // input the inner loop does not run, so finish() is called without any update().
  for (size_t piece = 1; piece < 70; piece += 13) {
    MD5 md5;
    for (size_t i = 0; i < in.size(); i += piece) {
      // The last piece is cut to what is left: 80 bytes in pieces of 27 go in as 27, 27 and 26.
      md5.update(bytesOf(in) + i, in.size() - i < piece ? in.size() - i : piece);
    }
    unsigned char out[16];
    md5.finish(out);
    EXPECT_EQ(toHex(out, 16), GetParam().digest) << "pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(MD5, MD5Vectors, testing::ValuesIn(md5Cases),
                         [](const auto &i) { return std::string(i.param.name); });

// Lengths of 55, 56 and 64 bytes put the length field at the end of the same
// block or into a block of its own.
TEST(MD5, PaddingBoundaries) {
  // Padding takes one marker byte and eight length bytes: 55 + 9 = 64 just fits, 56 + 9 = 65 needs
  // a second block.
  struct {
    size_t len;
    const char *digest;
  } cases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},
      {56, "3b0c8ac703f828b04c6c197006d17218"},
      {64, "014842d480b571495a4a0363793f7367"},
  };
  for (const auto &c : cases) {
    std::string in(c.len, 'a');
    unsigned char out[16];
    MD5::digest(bytesOf(in), in.size(), out);
    EXPECT_EQ(toHex(out, 16), c.digest) << c.len;
  }
}
