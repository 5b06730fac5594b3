/*
 * Checks the SHA2 class for digests of 256, 384 and 512 bits, with the bit count chosen at run
 * time. Each case is hashed once through digest() and again in pieces through update() and
 * finish(), and both must give the same hex text. A final test hashes a long input in a single
 * call.
 */
#include "SHA2.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Hex.h"

// The examples that go with FIPS 180-4: one block, the empty message, and
// the two-block messages of 448 and 896 bits.
static const char *twoBlock256 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// These 112 bytes need one marker byte and a 16-byte length, 129 in all, just over the 128-byte
// block of SHA-384 and SHA-512. The 56 bytes above do the same to the 64-byte block of SHA-256.
static const char *twoBlock512 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
    "mnopqrstnopqrstu";

struct SHA2Case {
  const char *name;
  int bits;
  std::string in;
  const char *hash;
};
static const SHA2Case sha2Cases[] = {
    {"Sha256Abc", 256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"Sha256Empty", 256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"Sha256TwoBlocks", 256, twoBlock256,
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"Sha384Abc", 384, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {"Sha384TwoBlocks", 384, twoBlock512,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
    {"Sha512Abc", 512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {"Sha512Empty", 512, "",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
     "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
    {"Sha512TwoBlocks", 512, twoBlock512,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
     "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
};

class SHA2Vectors : public testing::TestWithParam<SHA2Case> {};

TEST_P(SHA2Vectors, Hash) {
  const SHA2Case &c = GetParam();
  // Room for the longest digest. Only the first bits / 8 bytes are compared: 32, 48 or 64.
  unsigned char out[64];
  SHA2::digest(c.bits, bytesOf(c.in), c.in.size(), out);
  EXPECT_EQ(toHex(out, c.bits / 8), c.hash);
}

// Fed in pieces of several sizes, crossing block boundaries.
TEST_P(SHA2Vectors, HashInPieces) {
  const SHA2Case &c = GetParam();
  // The sizes run 1, 24, 47, 70, 93, 116, 139. The last two exceed the longest input of 112 bytes,
  // so there the whole text goes in with one update().
  for (size_t piece = 1; piece < 140; piece += 23) {
    SHA2 sha(c.bits);
    for (size_t i = 0; i < c.in.size(); i += piece) {
      sha.update(bytesOf(c.in) + i, c.in.size() - i < piece ? c.in.size() - i : piece);
    }
    unsigned char out[64];
    sha.finish(out);
    EXPECT_EQ(sha.getSize(), c.bits / 8);
    EXPECT_EQ(toHex(out, c.bits / 8), c.hash) << "pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(SHA2, SHA2Vectors, testing::ValuesIn(sha2Cases),
                         [](const auto &i) { return std::string(i.param.name); });

// The long example: one million times "a".
TEST(SHA2, MillionAs) {
  // A million bytes are exactly 15625 blocks of 64, so for SHA-256 the padding fills a block of
  // its own. With blocks of 128, half a block of data is left over for SHA-512.
  std::string in(1000000, 'a');
  unsigned char out[64];
  SHA2::digest(256, bytesOf(in), in.size(), out);
  EXPECT_EQ(toHex(out, 32), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  SHA2::digest(512, bytesOf(in), in.size(), out);
  EXPECT_EQ(toHex(out, 64),
            "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
            "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b");
}
